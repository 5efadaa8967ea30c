import type { PlanStatus, TreatmentPlanItem } from './treatmentPlan';

/** What the board and the table of the treatment plan both take. */
export interface PlanViewProps {
  items: readonly TreatmentPlanItem[];
  dentistName: string;
  /** The visit's date as shown: two-digit day, short month and year. */
  visitDate: string;
  onStatusChange(item: TreatmentPlanItem, status: PlanStatus): void;
  onQtyChange(item: TreatmentPlanItem, quantity: number): void;
  onEdit(item: TreatmentPlanItem): void;
  onDelete(item: TreatmentPlanItem): void;
}
