import { useEffect, useId, useState, type FormEvent } from 'react';
import { clinicToday } from './financeDates';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import type { VendorTransactionDirection } from './billingRecords';
import { DialogFooter } from './DialogFooter';
import { fieldControl } from './FinanceUi';
import { parseMoney, toAmount } from './money';
import { recordVendorTransaction } from './recordVendorTransaction';
import { useVendorSearch, type VendorMatch } from './useVendorSearch';

export interface VendorTransactionDialogProps {
  open: boolean;
  /** The clinic whose vendors are searched and booked against (the root clinic). */
  clinicId: string;
  onClose(): void;
  onSaved(): void;
}

const TYPES: { value: VendorTransactionDirection; label: string }[] = [
  { value: 'bill', label: 'Bill received' },
  { value: 'payment', label: 'Payment made' },
];

/** Books a bill received from, or a payment made to, an existing or a new vendor. */
export function VendorTransactionDialog({
  open,
  clinicId,
  onClose,
  onSaved,
}: VendorTransactionDialogProps) {
  const { showToast } = useToast();
  const searchId = useId();
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<VendorMatch | null>(null);
  const [direction, setDirection] = useState<VendorTransactionDirection>('bill');
  const [amount, setAmount] = useState('');
  const [date, setDate] = useState(() => clinicToday());
  const [description, setDescription] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const found = useVendorSearch(chosen ? null : clinicId, search);

  useEffect(() => {
    if (!open) return;
    setSearch('');
    setChosen(null);
    setDirection('bill');
    setAmount('');
    setDate(clinicToday());
    setDescription('');
    setError(null);
  }, [open]);

  const typed = search.trim();
  const answered = found.answeredFor === typed;
  const showNew = typed !== '' && (typed.length < 2 || (answered && found.matches.length === 0));

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const vendorName = chosen?.name ?? typed;
    const value = parseMoney(amount);
    if (!vendorName) return setError('Enter or select a vendor.');
    if (!value || value.lte(0)) return setError('Enter an amount greater than zero.');
    if (!date) return setError('Choose the date of the transaction.');
    setSaving(true);
    setError(null);
    const result = await recordVendorTransaction({
      clinicId,
      vendorId: chosen?.id ?? null,
      vendorName,
      direction,
      amount: toAmount(value),
      description: description.trim() || null,
      entryDate: date,
      source: 'manual',
    });
    setSaving(false);
    if (result.error) {
      setError(result.error.message);
      // A vendor made on the way stays; booking again must not make a second one.
      if (result.vendorId && !chosen) setChosen({ id: result.vendorId, name: vendorName });
      return;
    }
    showToast(direction === 'bill' ? 'Bill recorded.' : 'Payment recorded.', 'success');
    onSaved();
    onClose();
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title="Add Transaction"
      subtitle="Record a bill or a payment against a vendor"
    >
      <form onSubmit={save} noValidate className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <label htmlFor={searchId} className="text-sm font-medium text-ink">
            Vendor
          </label>
          {chosen ? (
            <div className="flex items-center justify-between gap-2 rounded-lg border border-gray-300 px-3 py-2 text-sm">
              <span className="truncate font-medium text-ink">{chosen.name}</span>
              <button
                type="button"
                onClick={() => {
                  setChosen(null);
                  setSearch('');
                }}
                className="text-sm font-medium text-brand-700 hover:underline"
              >
                Change
              </button>
            </div>
          ) : (
            <>
              <input
                id={searchId}
                value={search}
                autoComplete="off"
                placeholder="Search existing vendors, or type a new name..."
                onChange={(event) => setSearch(event.target.value)}
                className={fieldControl}
              />
              {found.matches.length > 0 && (
                <ul className="overflow-hidden rounded-lg border border-gray-200">
                  {found.matches.map((match) => (
                    <li key={match.id}>
                      <button
                        type="button"
                        onClick={() => setChosen(match)}
                        className="w-full px-3 py-2 text-left text-sm text-ink hover:bg-gray-50"
                      >
                        {match.name}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              {found.error && <p className="text-sm text-red-600">{found.error}</p>}
              {showNew && (
                <p className="text-sm text-ink-muted">
                  No match — this will add "{typed}" as a new vendor.
                </p>
              )}
            </>
          )}
        </div>
        <FormField
          field={{
            label: 'Type',
            value: direction,
            onChange: (value) => setDirection(value as VendorTransactionDirection),
            options: TYPES,
          }}
        />
        <div className="grid gap-4 sm:grid-cols-2">
          <FormField
            field={{
              label: 'Amount (₹)',
              type: 'number',
              step: '0.01',
              placeholder: 'e.g. 2500',
              value: amount,
              onChange: setAmount,
            }}
          />
          <FormField field={{ label: 'Date', type: 'date', value: date, onChange: setDate }} />
        </div>
        <FormField
          field={{
            label: 'Description',
            placeholder: "What's this for?",
            value: description,
            onChange: setDescription,
          }}
        />
        <DialogFooter
          error={error}
          saving={saving}
          saveLabel="Save transaction"
          onCancel={onClose}
        />
      </form>
    </Modal>
  );
}
