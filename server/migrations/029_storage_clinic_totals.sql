-- What each clinic's stored files take together, kept in step with storage_objects by its
-- triggers, so that a write weighs the clinic's storage limit without adding up its files.
CREATE TABLE "storage_clinic_totals" (
  "clinic_id" uuid PRIMARY KEY NOT NULL,
  "bytes" integer NOT NULL DEFAULT 0
);
INSERT INTO "storage_clinic_totals" ("clinic_id", "bytes")
SELECT "owner_clinic_id", sum("size_bytes") FROM "storage_objects"
WHERE "owner_clinic_id" IS NOT NULL GROUP BY "owner_clinic_id";

CREATE TRIGGER "storage_objects_total_insert" AFTER INSERT ON "storage_objects"
WHEN NEW."owner_clinic_id" IS NOT NULL
BEGIN
  INSERT INTO "storage_clinic_totals" ("clinic_id", "bytes")
  VALUES (NEW."owner_clinic_id", NEW."size_bytes")
  ON CONFLICT ("clinic_id") DO UPDATE SET "bytes" = "bytes" + excluded."bytes";
END;

CREATE TRIGGER "storage_objects_total_delete" AFTER DELETE ON "storage_objects"
WHEN OLD."owner_clinic_id" IS NOT NULL
BEGIN
  UPDATE "storage_clinic_totals" SET "bytes" = "bytes" - OLD."size_bytes"
  WHERE "clinic_id" = OLD."owner_clinic_id";
END;

CREATE TRIGGER "storage_objects_total_update" AFTER UPDATE OF "size_bytes", "owner_clinic_id"
ON "storage_objects"
BEGIN
  UPDATE "storage_clinic_totals" SET "bytes" = "bytes" - OLD."size_bytes"
  WHERE OLD."owner_clinic_id" IS NOT NULL AND "clinic_id" = OLD."owner_clinic_id";
  INSERT INTO "storage_clinic_totals" ("clinic_id", "bytes")
  SELECT NEW."owner_clinic_id", NEW."size_bytes" WHERE NEW."owner_clinic_id" IS NOT NULL
  ON CONFLICT ("clinic_id") DO UPDATE SET "bytes" = "bytes" + excluded."bytes";
END;
