-- The client addresses each account has signed in from, each kept as a digest of the account
-- and the address: a sign-in from one of them is the member's own, and strangers' guesses from
-- elsewhere never hold it back.
CREATE TABLE "sign_in_addresses" (
  "key_hash" text NOT NULL PRIMARY KEY,
  "user_id" uuid NOT NULL REFERENCES "users" ("id") ON DELETE CASCADE,
  "last_at" timestamptz NOT NULL
);
CREATE INDEX "sign_in_addresses_user_id_idx" ON "sign_in_addresses" ("user_id", "last_at");
