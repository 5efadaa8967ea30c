import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { X } from 'lucide-react';
import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useToast } from '../foundation/ui/ToastProvider';
import { INVOICE_PAYMENT_METHODS } from './billingLists';
import { clinicToday } from './financeDates';
import { formatGrouped, formatRupees } from './formatRupees';
import { paymentRefusal, settledAmount, type IssuedAmounts } from './invoiceAmounts';
import { button, Card, input, numberOr, primary } from './invoiceEditorUi';

interface InvoicePaymentPanelProps {
  open: boolean;
  invoiceId: string;
  invoiceNumber: string;
  amounts: IssuedAmounts;
  choices: ReturnType<typeof usePaymentChoices>;
  onClose(): void;
  onRecorded(): Promise<void>;
}

/** The method and note last chosen; the editor holds them, so they carry over between openings. */
export function usePaymentChoices() {
  const [paymentMethod, setPaymentMethod] = useState('Cash');
  const [paymentNote, setPaymentNote] = useState('');
  return { paymentMethod, setPaymentMethod, paymentNote, setPaymentNote };
}

/** The record-payment dialog: full balance or a part, on a date, by a method. */
export function InvoicePaymentPanel({
  open,
  invoiceId,
  invoiceNumber,
  amounts,
  choices: { paymentMethod, setPaymentMethod, paymentNote, setPaymentNote },
  onClose,
  onRecorded,
}: InvoicePaymentPanelProps) {
  const { showToast } = useToast();
  const [fullBalance, setFullBalance] = useState(true);
  const [paymentAmount, setPaymentAmount] = useState('');
  const [paymentDate, setPaymentDate] = useState(() => clinicToday());
  const [savingPayment, setSavingPayment] = useState(false);
  // What was typed stays while the panel is put away within one opening of the editor; only a
  // recorded payment starts it again at the full balance.
  useEscapeToClose(onClose, open);

  if (!open) return null;

  const recordPayment = async () => {
    const typed = fullBalance ? amounts.balance : numberOr(paymentAmount, 0);
    const refusal = paymentRefusal(typed, amounts.balance);
    if (refusal) {
      showToast(refusal, 'error');
      return;
    }
    const amount = settledAmount(typed, amounts.balance);
    setSavingPayment(true);
    const { error } = await backendClient.rpc('record_invoice_payment', {
      p_invoice_id: invoiceId,
      p_amount: amount,
      p_payment_method: paymentMethod,
      p_paid_on: paymentDate,
      p_note: paymentNote.trim() || null,
    });
    setSavingPayment(false);
    if (error) {
      showToast(`Could not record payment: ${error.message}`, 'error');
      return;
    }
    onClose();
    setFullBalance(true);
    setPaymentAmount('');
    setPaymentNote('');
    showToast(`Payment recorded. ₹${amount} received.`, 'success');
    await onRecorded();
  };

  const payingAmount = fullBalance ? amounts.balance : numberOr(paymentAmount, 0);
  return (
    <div
      role="dialog"
      aria-label="Record payment"
      className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 p-4"
    >
      <div className="w-full max-w-md space-y-3 rounded-2xl bg-white p-5 shadow-xl dark:bg-slate-900">
        <div className="flex items-start justify-between">
          <div>
            <h3 className="text-lg font-semibold">Record payment</h3>
            <p className="text-sm text-slate-500 dark:text-slate-400">{invoiceNumber}</p>
          </div>
          <button aria-label="Close payment" className={button} onClick={onClose}>
            <X className="h-4 w-4" />
          </button>
        </div>
        <div className="grid grid-cols-3 gap-2 text-sm">
          <Card title="Billed" value={formatRupees(amounts.due)} />
          <Card title="Paid" value={formatRupees(amounts.paid)} />
          <Card title="Balance" value={formatRupees(amounts.balance)} />
        </div>
        <div className="text-sm font-medium">How Much</div>
        <div className="flex gap-2">
          <button className={fullBalance ? primary : button} onClick={() => setFullBalance(true)}>
            Full balance {formatRupees(amounts.balance)}
          </button>
          <button
            className={!fullBalance ? primary : button}
            onClick={() => {
              setFullBalance(false);
              setPaymentAmount('');
            }}
          >
            Part payment
          </button>
        </div>
        {!fullBalance && (
          <label className="block text-sm">
            Amount Received
            <input
              className={`${input} mt-1 w-full`}
              type="number"
              placeholder="0.00"
              value={paymentAmount}
              onChange={(e) => setPaymentAmount(e.target.value)}
            />
          </label>
        )}
        <label className="block text-sm">
          Payment Date
          <input
            className={`${input} mt-1 w-full`}
            type="date"
            value={paymentDate}
            onChange={(e) => setPaymentDate(e.target.value)}
          />
        </label>
        <label className="block text-sm">
          Method
          <select
            className={`${input} mt-1 w-full`}
            value={paymentMethod}
            onChange={(e) => setPaymentMethod(e.target.value)}
          >
            {INVOICE_PAYMENT_METHODS.map((method) => (
              <option key={method}>{method}</option>
            ))}
          </select>
        </label>
        <label className="block text-sm">
          Note
          <input
            className={`${input} mt-1 w-full`}
            placeholder="Optional"
            value={paymentNote}
            onChange={(e) => setPaymentNote(e.target.value)}
          />
        </label>
        <p className="text-sm">
          Paying ₹{formatGrouped(payingAmount)}{' '}
          {payingAmount >= amounts.balance
            ? 'Invoice will be settled'
            : `₹${formatGrouped(Math.max(0, amounts.balance - payingAmount))} will remain`}
        </p>
        <div className="flex justify-end gap-2">
          <button className={button} onClick={onClose}>
            Cancel
          </button>
          <button
            className={primary}
            disabled={savingPayment || !paymentDate}
            onClick={recordPayment}
          >
            {savingPayment ? 'Saving...' : 'Record payment'}
          </button>
        </div>
        {!paymentDate && (
          <p className="text-sm text-rose-600 dark:text-rose-400">Choose the payment date.</p>
        )}
      </div>
    </div>
  );
}
