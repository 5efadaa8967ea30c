import { ArrowRight, CheckCircle2, RefreshCw } from 'lucide-react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { SectionLoader } from '../../foundation/ui/Spinner';
import { ReadFailed } from '../../foundation/ui/ReadFailed';
import { itemsForDialog, type SetupItem } from './setupChecklist';

export interface SetupChecklistDialogProps {
  open: boolean;
  items: SetupItem[];
  doneCount: number;
  total: number;
  percent: number;
  loading: boolean;
  /** Why the steps could not be checked; then none is shown as done or undone. */
  failed?: string | null;
  onClose(): void;
  onRecheck(): void;
  onSelectItem(item: SetupItem): void;
}

/** The set-up steps with those left listed first; each leads to where it is done. */
export function SetupChecklistDialog({
  open,
  items,
  doneCount,
  total,
  percent,
  loading,
  failed = null,
  onClose,
  onRecheck,
  onSelectItem,
}: SetupChecklistDialogProps) {
  if (!open) return null;
  const left = total - doneCount;
  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" onClick={onClose} />
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Clinic setup"
        className="relative flex max-h-[90vh] w-full max-w-lg flex-col overflow-hidden rounded-2xl bg-white shadow-xl"
      >
        <div className="flex items-start justify-between gap-3 border-b border-gray-100 px-6 py-4">
          <div>
            <h2 className="text-lg font-semibold text-gray-900">Clinic setup</h2>
            {!failed && (
              <p className="text-sm text-gray-500">
                {doneCount} of {total} done{left > 0 ? ` · ${left} left` : ''}
              </p>
            )}
          </div>
          <CloseButton onClick={onClose} />
        </div>
        <div className={failed ? 'hidden' : 'px-6 pt-4'}>
          <div
            role="progressbar"
            aria-label="Setup progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
            className="h-2 overflow-hidden rounded-full bg-gray-100"
          >
            <div className="h-full rounded-full bg-brand-600" style={{ width: `${percent}%` }} />
          </div>
        </div>
        <div className="overflow-y-auto px-6 py-4">
          {loading ? (
            <SectionLoader size="panel" className="text-gray-400" />
          ) : failed ? (
            <ReadFailed onRetry={onRecheck}>
              <p>Could not check the set-up steps: {failed}</p>
            </ReadFailed>
          ) : (
            <ul className="flex flex-col gap-2">
              {itemsForDialog(items).map((item) => (
                <li key={item.key}>
                  <button
                    type="button"
                    onClick={() => onSelectItem(item)}
                    className="flex w-full items-center gap-3 rounded-xl border border-gray-100 px-4 py-3 text-left hover:bg-gray-50"
                  >
                    {item.done ? (
                      <CheckCircle2 aria-label="Done" className="h-5 w-5 shrink-0 text-green-600" />
                    ) : (
                      <span
                        aria-hidden="true"
                        className="h-5 w-5 shrink-0 rounded-full border-2 border-dashed border-amber-500"
                      />
                    )}
                    {/* Done items are struck through, not faded, so they stay readable. */}
                    <span className={`min-w-0 flex-1 ${item.done ? 'line-through' : ''}`}>
                      <span
                        className={`block text-sm font-medium ${item.done ? 'text-gray-600' : 'text-gray-900'}`}
                      >
                        {item.label}
                      </span>
                      <span className="block text-xs text-gray-500">{item.description}</span>
                    </span>
                    {!item.done && (
                      <ArrowRight aria-hidden="true" className="h-4 w-4 shrink-0 text-gray-400" />
                    )}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="flex justify-end gap-2 border-t border-gray-100 px-6 py-4">
          <button
            type="button"
            onClick={onRecheck}
            disabled={loading}
            className="flex items-center gap-1.5 rounded-lg border border-gray-200 px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-50"
          >
            <RefreshCw aria-hidden="true" className="h-4 w-4" />
            Re-check
          </button>
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg bg-brand-900 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-800"
          >
            Done
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
