-- A patient's visit numbers are unique, as invoice numbers are per clinic: two desks starting
-- a visit at the same moment cannot both file visit #N; the later one is refused and takes the
-- next number. Visits numbered twice before this rule keep the earliest under its number; each
-- later twin moves past the patient's highest number, in the order the visits were made.
CREATE TABLE "case_paper_renumbering" AS
WITH "ranked" AS (
  SELECT "id", "patient_id", "visit_number", "created_at",
         row_number() OVER (PARTITION BY "patient_id", "visit_number" ORDER BY "created_at", "id") AS "twin"
  FROM "case_papers"
  WHERE "visit_number" IS NOT NULL
),
"later" AS (
  SELECT "id", "patient_id",
         row_number() OVER (PARTITION BY "patient_id" ORDER BY "created_at", "id") AS "step"
  FROM "ranked"
  WHERE "twin" > 1
),
"highest" AS (
  SELECT "patient_id", max("visit_number") AS "top" FROM "case_papers" GROUP BY "patient_id"
)
SELECT "later"."id" AS "id", "highest"."top" + "later"."step" AS "visit_number"
FROM "later" JOIN "highest" ON "highest"."patient_id" = "later"."patient_id";

UPDATE "case_papers"
SET "visit_number" = (
  SELECT "r"."visit_number" FROM "case_paper_renumbering" AS "r" WHERE "r"."id" = "case_papers"."id"
)
WHERE "id" IN (SELECT "id" FROM "case_paper_renumbering");

DROP TABLE "case_paper_renumbering";

CREATE UNIQUE INDEX "case_papers_patient_id_visit_number_key" ON "case_papers" ("patient_id", "visit_number");
