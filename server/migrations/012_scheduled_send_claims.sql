-- One row per occurrence of a scheduled send (an event for a clinic and recipient on a day
-- or for an appointment), claimed in the transaction that decides to send it, so that a
-- restart or a second sweep never sends it again. Occurrences skipped as stale are claimed
-- too, with the reason, so they are logged once.
CREATE TABLE "scheduled_send_claims" (
  "event_key" text NOT NULL,
  "clinic_id" uuid NOT NULL REFERENCES "clinics" ("id") ON DELETE RESTRICT,
  "recipient" text NOT NULL,
  "occurrence" text NOT NULL,
  "outcome" text NOT NULL,
  "created_at" timestamptz NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  -- Occurrence second, so that "was this appointment's reminder claimed?" reads the key.
  PRIMARY KEY ("event_key", "occurrence", "clinic_id", "recipient"),
  CONSTRAINT "scheduled_send_claims_outcome_check" CHECK ("outcome" IN ('sent', 'stale'))
);
CREATE INDEX "scheduled_send_claims_clinic_id_idx" ON "scheduled_send_claims" ("clinic_id");
-- The reminder sweeps read one day's appointments across every clinic.
CREATE INDEX "appointments_date_idx" ON "appointments" ("date");
