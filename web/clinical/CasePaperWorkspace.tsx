import { ArrowLeft } from 'lucide-react';

export interface CasePaperPatient {
  id: string;
  name: string;
  age?: number | null;
  phone?: string | null;
  patient_code?: string | null;
}

export interface CasePaperWorkspaceProps {
  patient: CasePaperPatient;
  /** null opens a new visit. */
  casePaperId: string | null;
  visitNumber: number;
  /** Called with whether the visit was saved. */
  onClose: (saved: boolean) => void;
  onNavigate?: (page: string, section?: string) => void;
}

/** The visit's workspace, covering the page that opened it until it is closed. */
export function CasePaperWorkspace({ patient, visitNumber, onClose }: CasePaperWorkspaceProps) {
  return (
    <div
      className="fixed inset-0 z-40 flex flex-col bg-white dark:bg-slate-950"
      role="dialog"
      aria-label={`Visit #${visitNumber}`}
    >
      <header className="flex items-center gap-3 border-b border-slate-200 px-4 py-3 dark:border-slate-800">
        <button
          type="button"
          onClick={() => onClose(false)}
          aria-label="Close"
          className="rounded p-1 hover:bg-slate-100 dark:hover:bg-slate-800"
        >
          <ArrowLeft className="h-5 w-5" aria-hidden="true" />
        </button>
        <h1 className="text-lg font-semibold">Visit #{visitNumber}</h1>
        <span className="text-sm text-slate-600 dark:text-slate-300">{patient.name}</span>
      </header>
    </div>
  );
}
