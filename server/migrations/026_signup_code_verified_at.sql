-- When a sign-up code was confirmed. A spent code alone does not say it: five wrong guesses
-- spend one too. The clinic set up by that account starts with the confirmed address as its
-- verified recovery e-mail, as the owner proved it at sign-up.
ALTER TABLE "verification_codes" ADD COLUMN "verified_at" timestamptz;
