import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { GuardedDeleteDialog } from '../foundation/security/GuardedDeleteDialog';
import type { ClinicSettingsRead } from '../foundation/security/useClinicSettingsRead';
import { useToast } from '../foundation/ui/ToastProvider';
import type { InvoicePaymentRow, InvoiceRow } from './billingRecords';
import { formatPaymentReceived } from './financeDates';
import { formatRupees } from './formatRupees';
import { remainingAfterEach, type IssuedAmounts } from './invoiceAmounts';
import { sendOrOpenChat } from './invoiceEditorData';
import { Card, createdOn } from './invoiceEditorUi';
import { StatusBadge } from './InvoiceStatusBadge';
import type { NumberedReceipt } from './receiptNumbers';
import type { editorStatusLabel } from './statusLabels';

interface InvoicePaymentsTabProps {
  invoice: InvoiceRow;
  amounts: IssuedAmounts;
  status: ReturnType<typeof editorStatusLabel>;
  receipts: readonly NumberedReceipt<InvoicePaymentRow>[];
  clinicName: string;
  security: ClinicSettingsRead;
  onPrint(): void;
  /** Called once a payment is gone, to show the invoice afresh. */
  onRemoved(): Promise<void>;
}

/** The invoice's part payments: each receipt, what it left owing, and its send and remove. */
export function InvoicePaymentsTab({
  invoice,
  amounts,
  status,
  receipts,
  clinicName,
  security,
  onPrint: print,
  onRemoved,
}: InvoicePaymentsTabProps) {
  const { showToast } = useToast();
  const { can } = usePermissions();
  const { rootClinicId } = useCurrentClinic();
  const [paymentToRemove, setPaymentToRemove] = useState<InvoicePaymentRow | null>(null);
  const isDraft = invoice.status === 'draft';
  const patient = invoice.patients ?? null;
  const lastPayment = receipts.length ? receipts[receipts.length - 1].payment : null;
  const remaining = remainingAfterEach(
    amounts.due,
    receipts.map((r) => r.payment),
  );

  const sendReceipt = async (payment: InvoicePaymentRow, receiptNumber: string) => {
    const digits = (patient?.phone ?? '').replace(/\D/g, '');
    if (!digits) {
      showToast('No phone number on file for this patient.', 'error');
      return;
    }
    const name = patient?.name || 'there';
    const amount = formatRupees(payment.amount);
    const sent = await sendOrOpenChat(
      rootClinicId,
      'receipt_notification',
      digits,
      {
        patient_name: name,
        clinic_name: clinicName || 'us',
        amount,
        receipt_number: receiptNumber,
        invoice_number: invoice.invoice_number,
      },
      `Hi ${name}, we've received your payment of ${amount} (receipt ${receiptNumber}) for invoice ${invoice.invoice_number}. Thank you!`,
    );
    showToast(
      sent ? 'Receipt sent via WhatsApp.' : 'Opening WhatsApp to send the receipt.',
      'success',
    );
  };

  const removePayment = async () => {
    if (!paymentToRemove) return;
    const { error } = await backendClient.rpc('remove_invoice_payment', {
      p_payment_id: paymentToRemove.id,
    });
    if (error) {
      showToast(`Could not remove payment: ${error.message}`, 'error');
      return;
    }
    setPaymentToRemove(null);
    showToast('Payment removed.', 'success');
    await onRemoved();
  };

  return (
    <>
      <div className="space-y-4 p-5">
        <h3 className="text-xl font-semibold">
          Invoice #{invoice.invoice_number} <StatusBadge {...status} />
          {lastPayment?.payment_method && (
            <span className="text-sm"> via {lastPayment.payment_method}</span>
          )}
        </h3>
        <p className="text-sm text-slate-500 dark:text-slate-400">
          Created on {createdOn(invoice.created_at)}
        </p>
        <div className="grid grid-cols-3 gap-3">
          <Card title="Invoice total" value={formatRupees(amounts.due)} />
          <Card
            title="Collected"
            value={formatRupees(amounts.paid)}
            note={`${amounts.paidShare}% of the bill`}
          />
          <Card
            title="Balance due"
            value={formatRupees(amounts.balance)}
            note={amounts.balance > 0 ? 'Still to collect' : 'Settled'}
          />
        </div>
        <h4 className="font-semibold">Part Payments</h4>
        {receipts.length > 0 && (
          <p className="text-sm">
            {formatRupees(amounts.paid)} of {formatRupees(amounts.due)} collected
            {amounts.balance > 0 && ` · ${formatRupees(amounts.balance)} due`}
          </p>
        )}
        {isDraft ? (
          <p className="text-sm">Finalize the invoice to start recording payments.</p>
        ) : receipts.length === 0 ? (
          <p className="text-sm">No payments recorded yet.</p>
        ) : (
          <div className="overflow-x-auto">
            <table className="w-full text-sm">
              <thead>
                <tr className="text-left text-slate-500 dark:text-slate-400">
                  <th>Receipt</th>
                  <th>Received On</th>
                  <th>Amount</th>
                  <th>Method</th>
                  <th>Note</th>
                  <th>Actions</th>
                </tr>
              </thead>
              <tbody>
                {receipts
                  .map((receipt, index) => ({ ...receipt, left: remaining[index] }))
                  .reverse()
                  .map(({ payment, receiptNumber, left }) => (
                    <tr key={payment.id} className="border-t dark:border-slate-700">
                      <td>{receiptNumber}</td>
                      <td>{formatPaymentReceived(payment.paid_at, payment.created_at)}</td>
                      <td>
                        {formatRupees(payment.amount)}
                        {left > 0 && (
                          <div className="text-xs text-slate-500 dark:text-slate-400">
                            {formatRupees(left)} left
                          </div>
                        )}
                      </td>
                      <td>{payment.payment_method || 'Cash'}</td>
                      <td>{payment.note || '—'}</td>
                      <td className="space-x-1 whitespace-nowrap">
                        <button
                          className="text-violet-600 dark:text-violet-300"
                          onClick={() => sendReceipt(payment, receiptNumber)}
                        >
                          Send on WhatsApp
                        </button>
                        <button className="text-violet-600 dark:text-violet-300" onClick={print}>
                          Download
                        </button>
                        {can('finance', 'delete') && (
                          <button
                            className="text-rose-600 dark:text-rose-400"
                            onClick={() => setPaymentToRemove(payment)}
                          >
                            Delete
                          </button>
                        )}
                      </td>
                    </tr>
                  ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
      <GuardedDeleteDialog
        open={paymentToRemove !== null}
        title="Remove this payment record? This cannot be undone."
        security={security}
        onCancel={() => setPaymentToRemove(null)}
        onConfirmed={removePayment}
      />
    </>
  );
}
