import { useEscapeToClose } from '../ui/useEscapeToClose';

export interface LeaveDialogProps {
  onStay(): void;
  onLeave(): void;
}

/** Asked when the browser's back button is pressed while only the code is left. */
export function LeaveDialog({ onStay, onLeave }: LeaveDialogProps) {
  useEscapeToClose(onStay);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="signup-leave-title"
        className="w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-2xl"
      >
        <p className="text-3xl" aria-hidden="true">
          🦷✨
        </p>
        <h2 id="signup-leave-title" className="mt-2 text-lg font-bold text-ink">
          Your clinic is almost ready
        </h2>
        <p className="mt-1 text-sm text-ink-muted">
          Just the code left. Everything you have set up is saved.
        </p>
        <div className="mt-5 flex flex-col gap-2">
          <button
            type="button"
            onClick={onStay}
            className="rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800"
          >
            Finish setting up my clinic →
          </button>
          <button
            type="button"
            onClick={onLeave}
            className="rounded-lg px-4 py-2 text-sm font-medium text-ink-muted hover:text-ink"
          >
            Leave anyway
          </button>
        </div>
      </div>
    </div>
  );
}
