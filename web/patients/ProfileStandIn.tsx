import { ArrowLeft } from 'lucide-react';
import { PatientAvatar } from '../foundation/ui/PatientAvatar';
import type { PatientRow } from './patientRecords';

export interface ProfileStandInProps {
  patient: PatientRow;
  shownNumber: string;
  onBack(): void;
}

/** A selected patient's header, until the full profile takes this place. */
export function ProfileStandIn({ patient, shownNumber, onBack }: ProfileStandInProps) {
  return (
    <section className="rounded-2xl border border-gray-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900">
      <div className="flex items-center gap-4">
        <button
          type="button"
          aria-label="Back"
          title="Back"
          onClick={onBack}
          className="rounded-lg p-2 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800"
        >
          <ArrowLeft aria-hidden="true" className="h-5 w-5" />
        </button>
        <PatientAvatar name={patient.name} gender={patient.gender} className="h-14 w-14" />
        <div className="min-w-0">
          <h1 className="truncate text-xl font-bold text-ink dark:text-white">{patient.name}</h1>
          <span className="mt-1 inline-block rounded-full bg-brand-50 px-2.5 py-0.5 text-xs font-semibold text-brand-700 dark:bg-slate-800 dark:text-brand-200">
            #{shownNumber}
          </span>
        </div>
      </div>
    </section>
  );
}
