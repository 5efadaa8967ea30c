import type { PatientRow } from './patientRecords';
import type { ProfilePrescription } from './profileRecords';

export interface PrescriptionDialogSlotProps {
  open: boolean;
  onClose(): void;
  onSaved(): void;
  patient: PatientRow;
  casePaperId: string;
  initialRow: ProfilePrescription | null;
  nextVisit?: string;
}

/** Where the profile hosts the clinical prescription dialog. */
export function PrescriptionDialogSlot(props: PrescriptionDialogSlotProps) {
  void props;
  return null;
}
