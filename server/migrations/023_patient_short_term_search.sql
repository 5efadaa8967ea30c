-- Searches of one or two characters have no trigram of their own. The index now reads each
-- name and phone with two U+0001 characters after it, so every occurrence of such a term begins
-- a trigram, even at a value's end or in a value shorter than three characters; its vocabulary
-- lists each trigram's occurrences, and a range of its terms gives every row holding the term.
-- The padded values come from a view, the index's content, so a rebuild and SQLite's integrity
-- check read what the triggers write. Longer searches match as before: the padding only adds
-- trigrams holding U+0001, and the read's own `LIKE` still decides.
DROP TRIGGER "patients_search_insert";
DROP TRIGGER "patients_search_delete";
DROP TRIGGER "patients_search_update";
DROP TABLE "patients_search";

CREATE VIEW "patients_search_text" ("rid", "name", "phone") AS
SELECT rowid, "name" || char(1, 1), "phone" || char(1, 1) FROM "patients";

CREATE VIRTUAL TABLE "patients_search" USING fts5(
  "name", "phone", content='patients_search_text', content_rowid='rid', tokenize='trigram');
INSERT INTO "patients_search" ("patients_search") VALUES ('rebuild');

CREATE VIRTUAL TABLE "patients_search_terms" USING fts5vocab("patients_search", 'instance');

CREATE TRIGGER "patients_search_insert" AFTER INSERT ON "patients"
BEGIN
  INSERT INTO "patients_search" (rowid, "name", "phone")
  VALUES (NEW.rowid, NEW."name" || char(1, 1), NEW."phone" || char(1, 1));
END;

CREATE TRIGGER "patients_search_delete" AFTER DELETE ON "patients"
BEGIN
  INSERT INTO "patients_search" ("patients_search", rowid, "name", "phone")
  VALUES ('delete', OLD.rowid, OLD."name" || char(1, 1), OLD."phone" || char(1, 1));
END;

CREATE TRIGGER "patients_search_update" AFTER UPDATE OF "name", "phone" ON "patients"
BEGIN
  INSERT INTO "patients_search" ("patients_search", rowid, "name", "phone")
  VALUES ('delete', OLD.rowid, OLD."name" || char(1, 1), OLD."phone" || char(1, 1));
  INSERT INTO "patients_search" (rowid, "name", "phone")
  VALUES (NEW.rowid, NEW."name" || char(1, 1), NEW."phone" || char(1, 1));
END;
