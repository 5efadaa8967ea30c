-- A scheduled send is claimed as "pending" before it goes out and marked "sent" once the
-- provider took it (or "failed" when the provider refused it), so a crash or a failed delivery
-- between the two leaves it pending, and the next sweep sends it while it is still of use.
CREATE TABLE "scheduled_send_claims_next" (
  "event_key" text NOT NULL,
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "recipient" text NOT NULL,
  "occurrence" text NOT NULL,
  "outcome" text NOT NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY ("event_key", "occurrence", "clinic_id", "recipient"),
  CONSTRAINT "scheduled_send_claims_outcome_check"
    CHECK ("outcome" IN ('pending', 'sent', 'failed', 'stale'))
);
INSERT INTO "scheduled_send_claims_next" SELECT * FROM "scheduled_send_claims";
DROP TABLE "scheduled_send_claims";
ALTER TABLE "scheduled_send_claims_next" RENAME TO "scheduled_send_claims";
CREATE INDEX "scheduled_send_claims_clinic_id_idx" ON "scheduled_send_claims" ("clinic_id");
