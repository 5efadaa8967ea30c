import { ReceiptIndianRupee } from 'lucide-react';
import { Spinner } from '../foundation/ui/Spinner';

/** "Invoice", or "View Invoice" with a marker dot once the visit has one. */
export function VisitInvoiceButton({
  busy,
  hasInvoice,
  disabled,
  onClick,
}: {
  busy: boolean;
  hasInvoice: boolean;
  disabled: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      disabled={busy || disabled}
      onClick={onClick}
      className="relative inline-flex items-center gap-2 rounded-lg border border-gray-300 bg-white px-4 py-2 text-sm font-semibold hover:bg-gray-50 disabled:opacity-60 dark:border-slate-700 dark:bg-slate-900 dark:hover:bg-slate-800"
    >
      {busy ? <Spinner /> : <ReceiptIndianRupee aria-hidden="true" className="h-4 w-4" />}
      {hasInvoice ? 'View Invoice' : 'Invoice'}
      {hasInvoice && (
        <span
          aria-hidden="true"
          className="absolute -top-1 -right-1 h-2.5 w-2.5 rounded-full bg-green-500 ring-2 ring-white dark:ring-slate-900"
        />
      )}
    </button>
  );
}
