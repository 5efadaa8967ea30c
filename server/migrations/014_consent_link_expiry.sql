-- Pending consent links are expired by time before every read of the table; this keeps the
-- search for stale ones to the few pending rows.
CREATE INDEX "consent_links_pending_expires_at_idx" ON "consent_links" ("expires_at") WHERE "status" = 'pending';
