-- A deleted template can no longer be signed: its pending links are withdrawn with it, keeping
-- the form's name (as a signed link keeps it) so that the sent links still say which form it was.
-- BEFORE DELETE: the links still point at the template, which the foreign key then unsets.
CREATE TRIGGER "consent_templates_withdraw_pending_links" BEFORE DELETE ON "consent_templates"
BEGIN
  UPDATE "consent_links" SET "status" = 'withdrawn', "signed_template_name" = OLD."name"
  WHERE "template_id" = OLD."id" AND "status" = 'pending';
END;

-- Links whose template was deleted before this trigger existed.
UPDATE "consent_links" SET "status" = 'withdrawn'
WHERE "template_id" IS NULL AND "status" = 'pending';
