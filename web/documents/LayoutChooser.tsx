import { createPortal } from 'react-dom';
import { CloseButton } from '../foundation/ui/CloseButton';
import { PaperDocument } from './PaperDocument';
import type { PaperLayout } from './paperLayouts';
import type { DocumentKind, PrintTemplate } from './paperTypes';
import { SAMPLE_INVOICE, SAMPLE_PRESCRIPTION } from './sampleDocuments';
import { isFailureMessage } from './templateSettings';

export interface LayoutChooserProps {
  kind: 'Invoices' | 'Prescriptions';
  layouts: readonly PaperLayout[];
  current: string;
  template: PrintTemplate;
  message: string;
  disabled: boolean;
  onChoose(layoutId: string): void;
  onClose(): void;
}

function withLayout(template: PrintTemplate, kind: DocumentKind, id: string): PrintTemplate {
  return kind === 'Invoices'
    ? { ...template, invoiceLayout: id }
    : { ...template, prescriptionLayout: id };
}

/** Every layout of a kind drawn small on the sample document, to pick one. */
export function LayoutChooser({
  kind,
  layouts,
  current,
  template,
  message,
  disabled,
  onChoose,
  onClose,
}: LayoutChooserProps) {
  return createPortal(
    <div className="no-print fixed inset-0 z-50 flex items-start justify-center overflow-y-auto bg-black/50 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Choose a layout"
        className="relative w-full max-w-[74rem] rounded-2xl bg-white p-6 shadow-xl dark:bg-slate-900"
      >
        <div className="mb-4 flex items-start justify-between gap-4">
          <div>
            <h2 className="text-lg font-semibold text-gray-900">Choose a layout</h2>
            <p className="text-sm text-gray-500">
              For {kind === 'Invoices' ? 'invoices' : 'prescriptions'}. Shown in the app's colours
              so you are comparing layouts, not palettes — your own accent applies the moment you
              pick one.
            </p>
          </div>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
          />
        </div>
        {message ? (
          <p
            className={`mb-4 rounded-lg p-3 text-sm ${
              isFailureMessage(message)
                ? 'bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300'
                : 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300'
            }`}
          >
            {message}
          </p>
        ) : null}
        <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-4">
          {layouts.map((layout) => {
            const inUse = layout.id === current;
            return (
              <div key={layout.id} className="flex flex-col rounded-xl border border-gray-200 p-2">
                <div className="relative mx-auto aspect-[210/297] w-full max-w-[254px] overflow-hidden rounded border border-gray-100 bg-white">
                  <div
                    className="pointer-events-none origin-top-left scale-[0.32]"
                    aria-hidden="true"
                  >
                    <PaperDocument
                      template={withLayout(template, kind, layout.id)}
                      kind={kind}
                      invoiceDoc={kind === 'Invoices' ? SAMPLE_INVOICE : undefined}
                      document={kind === 'Prescriptions' ? SAMPLE_PRESCRIPTION : undefined}
                    />
                  </div>
                </div>
                {/* The badge stands beside the name, off the thumbnail, so it hides none of
                    the letterhead. */}
                <div className="mt-3 flex flex-wrap items-center justify-between gap-2">
                  <p className="font-semibold text-gray-900">{layout.label}</p>
                  {inUse ? (
                    <span className="rounded-full bg-green-700 px-2 py-0.5 text-xs font-semibold text-white">
                      ✓ In use
                    </span>
                  ) : null}
                </div>
                <p className="flex-1 text-xs text-gray-500">{layout.description}</p>
                <button
                  type="button"
                  disabled={inUse || disabled}
                  onClick={() => onChoose(layout.id)}
                  className="mt-3 rounded-lg bg-brand-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50"
                >
                  {inUse ? 'In use' : 'Use this'}
                </button>
              </div>
            );
          })}
        </div>
      </div>
    </div>,
    document.body,
  );
}
