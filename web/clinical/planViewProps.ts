import type { PlanStatus, TreatmentPlanItem } from './treatmentPlan';

/** What the board and the table of the treatment plan both take. */
export interface PlanViewProps {
  items: readonly TreatmentPlanItem[];
  dentistName: string;
  /** The visit's date as shown: two-digit day, short month and year. */
  visitDate: string;
  onStatusChange(item: TreatmentPlanItem, status: PlanStatus): void;
  onQtyChange(item: TreatmentPlanItem, quantity: number): void;
  /** Null on a read-only visit: no Edit or Delete is offered. */
  onEdit: ((item: TreatmentPlanItem) => void) | null;
  onDelete: ((item: TreatmentPlanItem) => void) | null;
}
