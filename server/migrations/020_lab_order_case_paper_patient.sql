-- A lab order filed under a visit belongs to that visit's patient: an order for another
-- patient cannot name the case paper. Only a case paper of the order's own clinic is looked at,
-- so the refusal tells nothing of another clinic's rows (those fail as unknown references).
CREATE TRIGGER "lab_orders_case_paper_insert" BEFORE INSERT ON "lab_orders"
WHEN EXISTS (SELECT 1 FROM "case_papers" WHERE "id" = NEW."case_paper_id" AND "clinic_id" = NEW."clinic_id" AND "patient_id" IS NOT NEW."patient_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "lab_orders_case_paper_id_check"'); END;
CREATE TRIGGER "lab_orders_case_paper_update" BEFORE UPDATE OF "case_paper_id", "patient_id" ON "lab_orders"
WHEN EXISTS (SELECT 1 FROM "case_papers" WHERE "id" = NEW."case_paper_id" AND "clinic_id" = NEW."clinic_id" AND "patient_id" IS NOT NEW."patient_id")
BEGIN SELECT RAISE(ABORT, 'new row violates check constraint "lab_orders_case_paper_id_check"'); END;
