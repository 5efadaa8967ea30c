-- Each stored file's version: its file is <path>~<version> beside where the path puts it, so a
-- replacement writes a file of its own and the row names it only once it commits. Rows stored
-- before versions keep none and name the file at <path>.
ALTER TABLE "storage_objects" ADD COLUMN "file_version" text;
CREATE INDEX "storage_objects_file_version_idx" ON "storage_objects" ("file_version");

-- The clinic totals' triggers, written without upsert (INSERT ... ON CONFLICT DO UPDATE), which
-- SQLite before 3.24 cannot parse: a program on such a version could not read the schema.
DROP TRIGGER "storage_objects_total_insert";
DROP TRIGGER "storage_objects_total_update";

CREATE TRIGGER "storage_objects_total_insert" AFTER INSERT ON "storage_objects"
WHEN NEW."owner_clinic_id" IS NOT NULL
BEGIN
  INSERT OR IGNORE INTO "storage_clinic_totals" ("clinic_id", "bytes")
  VALUES (NEW."owner_clinic_id", 0);
  UPDATE "storage_clinic_totals" SET "bytes" = "bytes" + NEW."size_bytes"
  WHERE "clinic_id" = NEW."owner_clinic_id";
END;

CREATE TRIGGER "storage_objects_total_update" AFTER UPDATE OF "size_bytes", "owner_clinic_id"
ON "storage_objects"
BEGIN
  UPDATE "storage_clinic_totals" SET "bytes" = "bytes" - OLD."size_bytes"
  WHERE OLD."owner_clinic_id" IS NOT NULL AND "clinic_id" = OLD."owner_clinic_id";
  INSERT OR IGNORE INTO "storage_clinic_totals" ("clinic_id", "bytes")
  SELECT NEW."owner_clinic_id", 0 WHERE NEW."owner_clinic_id" IS NOT NULL;
  UPDATE "storage_clinic_totals" SET "bytes" = "bytes" + NEW."size_bytes"
  WHERE NEW."owner_clinic_id" IS NOT NULL AND "clinic_id" = NEW."owner_clinic_id";
END;
