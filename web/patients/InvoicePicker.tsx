import { Modal } from '../foundation/ui/Modal';
import { amount, paddedDate } from './profileFormat';
import { amountOwed } from '../billing/amountOwed';
import type { ProfileInvoice } from './profileRecords';
import { BUTTON, MUTED } from './profileUi';

export interface InvoicePickerProps {
  /** The invoices with a balance, newest first; null keeps the picker closed. */
  invoices: readonly ProfileInvoice[] | null;
  onPick(invoice: ProfileInvoice): void;
  onClose(): void;
}

/** Which unpaid bill a payment is for, when the patient has more than one. */
export function InvoicePicker({ invoices, onPick, onClose }: InvoicePickerProps) {
  if (!invoices) return null;
  return (
    <Modal closeOnBackdrop open onClose={onClose} title="Which invoice is this for?">
      <p className={`${MUTED} mb-3`}>{invoices.length} bills still have a balance.</p>
      <ul className="space-y-2">
        {invoices.map((invoice) => (
          <li key={invoice.id}>
            <button
              type="button"
              onClick={() => onPick(invoice)}
              className="flex w-full items-center justify-between gap-3 rounded-xl border border-gray-200 p-3 text-left text-sm hover:bg-gray-50"
            >
              <span>
                <span className="block font-medium text-ink">{invoice.invoice_number}</span>
                <span className="block text-xs text-ink-muted">
                  {paddedDate(invoice.created_at)}
                </span>
              </span>
              <span className="font-semibold text-ink">{amount(amountOwed(invoice))} due</span>
            </button>
          </li>
        ))}
      </ul>
      <div className="mt-4 flex justify-end">
        <button type="button" className={BUTTON} onClick={onClose}>
          Cancel
        </button>
      </div>
    </Modal>
  );
}
