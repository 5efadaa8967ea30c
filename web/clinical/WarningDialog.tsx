import { AlertTriangle } from 'lucide-react';
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';

const TONES = {
  amber: 'bg-amber-100 text-amber-600 dark:bg-amber-950',
  red: 'bg-red-100 text-red-600 dark:bg-red-950',
};

/** A centred question over a dimmed backdrop, with a warning icon; the backdrop does nothing. */
export function WarningDialog({
  titleId,
  title,
  tone,
  onDismiss,
  children,
}: {
  titleId: string;
  title: string;
  tone: keyof typeof TONES;
  /** What Escape does: the dialog's own way back (Cancel). */
  onDismiss(): void;
  /** The text and the buttons under the title. */
  children: ReactNode;
}) {
  useEscapeToClose(onDismiss);
  return createPortal(
    <div className="fixed inset-0 z-[55] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" />
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-xl dark:bg-slate-900 dark:text-slate-100"
      >
        <span
          className={`mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-full ${TONES[tone]}`}
        >
          <AlertTriangle aria-hidden="true" className="h-6 w-6" />
        </span>
        <h2 id={titleId} className="text-lg font-semibold">
          {title}
        </h2>
        {children}
      </div>
    </div>,
    document.body,
  );
}
