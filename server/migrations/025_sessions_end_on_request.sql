-- An account's sessions can be ended: its access tokens issued up to sessions_valid_after
-- (unix milliseconds) are refused, except those of kept_session, the device that ended the
-- others. A refresh token names the session it renews, so each rotation keeps the session.
ALTER TABLE "users" ADD COLUMN "sessions_valid_after" integer;
ALTER TABLE "users" ADD COLUMN "kept_session" text;
CREATE INDEX "users_sessions_valid_after_idx" ON "users" ("sessions_valid_after")
  WHERE "sessions_valid_after" IS NOT NULL;
ALTER TABLE "refresh_tokens" ADD COLUMN "session_id" text;

-- Suspending a member ends every session of their login, whichever road wrote the suspension.
CREATE TRIGGER "staff_suspension_ends_sessions" AFTER UPDATE OF "is_active" ON "staff"
WHEN OLD."is_active" <> 0 AND NEW."is_active" = 0 AND NEW."user_id" IS NOT NULL
BEGIN
  UPDATE "users"
  SET "sessions_valid_after" = max(coalesce("sessions_valid_after", 0),
                                   CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)),
      "kept_session" = NULL
  WHERE "id" = NEW."user_id";
  DELETE FROM "refresh_tokens" WHERE "user_id" = NEW."user_id";
END;
