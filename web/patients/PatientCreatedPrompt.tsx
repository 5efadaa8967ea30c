import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { createPortal } from 'react-dom';

export interface PatientCreatedPromptProps {
  name: string;
  onNotNow(): void;
  onCreate(): void;
}

/** Offers a first case paper right after a patient is registered. */
export function PatientCreatedPrompt({ name, onNotNow, onCreate }: PatientCreatedPromptProps) {
  useEscapeToClose(onNotNow);
  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" onClick={onNotNow} />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="patient-created-title"
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-2xl dark:bg-slate-900"
      >
        <h2 id="patient-created-title" className="text-lg font-semibold text-ink dark:text-white">
          Patient created 🎉
        </h2>
        <p className="mt-2 text-sm text-ink-muted">
          Start a case paper for <strong className="text-ink dark:text-white">{name}</strong> now?
        </p>
        <div className="mt-5 flex justify-center gap-2">
          <button
            type="button"
            onClick={onNotNow}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50 dark:border-slate-700 dark:text-slate-200"
          >
            Not now
          </button>
          <button
            type="button"
            onClick={onCreate}
            className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-medium text-white hover:bg-brand-700"
          >
            Yes, create
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
