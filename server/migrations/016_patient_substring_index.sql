-- Substring search over patients' names and phones: a trigram index answers which rows can
-- contain a term of three or more characters without reading every patient of the clinic. It
-- only narrows the candidates; the read still applies its own `LIKE`, so answers keep its
-- case rules. The index reads its text from "patients" (keyed by rowid) and the triggers keep
-- it in step with every write.
CREATE VIRTUAL TABLE "patients_search" USING fts5("name", "phone", content='patients', tokenize='trigram');
INSERT INTO "patients_search" ("patients_search") VALUES ('rebuild');

CREATE TRIGGER "patients_search_insert" AFTER INSERT ON "patients"
BEGIN
  INSERT INTO "patients_search" (rowid, "name", "phone") VALUES (NEW.rowid, NEW."name", NEW."phone");
END;

CREATE TRIGGER "patients_search_delete" AFTER DELETE ON "patients"
BEGIN
  INSERT INTO "patients_search" ("patients_search", rowid, "name", "phone")
  VALUES ('delete', OLD.rowid, OLD."name", OLD."phone");
END;

CREATE TRIGGER "patients_search_update" AFTER UPDATE OF "name", "phone" ON "patients"
BEGIN
  INSERT INTO "patients_search" ("patients_search", rowid, "name", "phone")
  VALUES ('delete', OLD.rowid, OLD."name", OLD."phone");
  INSERT INTO "patients_search" (rowid, "name", "phone") VALUES (NEW.rowid, NEW."name", NEW."phone");
END;
