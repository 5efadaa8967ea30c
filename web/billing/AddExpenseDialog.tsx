import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import { EXPENSE_CATEGORY_GROUPS, EXPENSE_PAYMENT_METHODS } from './billingLists';
import { clinicToday } from './financeDates';
import { fieldControl, FormActions, plainButton } from './FinanceUi';
import { parseMoney, toAmount } from './money';

const FIRST_CATEGORY = EXPENSE_CATEGORY_GROUPS[0].categories[0];

interface ExpenseFields {
  amount: string;
  date: string;
  vendor: string;
  category: string;
  method: string;
  notes: string;
}

const startingFields = (): ExpenseFields => ({
  amount: '',
  date: clinicToday(),
  vendor: '',
  category: FIRST_CATEGORY,
  method: EXPENSE_PAYMENT_METHODS[0],
  notes: '',
});

/** Books money paid out as one cash-book row; the vendor text is only a name on that row. */
export function AddExpenseDialog({
  open,
  onClose,
  onSaved,
}: {
  open: boolean;
  onClose(): void;
  onSaved(): void;
}) {
  const { showToast } = useToast();
  const [fields, setFields] = useState(startingFields);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const set = (key: keyof ExpenseFields) => (value: string) =>
    setFields((current) => ({ ...current, [key]: value }));

  const reset = () => {
    setFields(startingFields());
    setError(null);
  };

  const close = () => {
    reset();
    onClose();
  };

  const save = async () => {
    const amount = parseMoney(fields.amount);
    if (!amount || !amount.gt(0)) return setError('Enter a valid amount.');
    if (!/^\d{4}-\d{2}-\d{2}$/.test(fields.date))
      return setError('Choose the date of the expense.');
    const notes = fields.notes.trim();
    setSaving(true);
    setError(null);
    const { error: failure } = await backendClient.from('ledger_entries').insert({
      entry_date: fields.date,
      entity_type: 'expense',
      entity_name: fields.vendor || 'Miscellaneous',
      description: notes || fields.category,
      category: fields.category,
      amount: toAmount(amount),
      direction: 'out',
      payment_method: fields.method,
      notes: notes || null,
    });
    setSaving(false);
    if (failure) return setError(failure.message);
    showToast('Expense recorded.', 'success');
    reset();
    onSaved();
    onClose();
  };

  return (
    <Modal open={open} onClose={close} title="Add New Expense">
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <div className="grid grid-cols-2 gap-3">
          <FormField
            field={{
              label: 'Amount (₹)*',
              type: 'number',
              placeholder: '0.00',
              value: fields.amount,
              onChange: set('amount'),
            }}
          />
          <FormField
            field={{ label: 'Date', type: 'date', value: fields.date, onChange: set('date') }}
          />
        </div>
        <FormField
          field={{
            label: 'Vendor (Optional)',
            placeholder: '-- No Vendor / Miscellaneous --',
            value: fields.vendor,
            onChange: set('vendor'),
          }}
        />
        <div className="grid grid-cols-2 gap-3">
          <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
            Category
            <select
              className={fieldControl}
              value={fields.category}
              onChange={(event) => set('category')(event.target.value)}
            >
              {EXPENSE_CATEGORY_GROUPS.map((group) => (
                <optgroup key={group.label} label={group.label}>
                  {group.categories.map((category) => (
                    <option key={category} value={category}>
                      {category}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </label>
          <FormField
            field={{
              label: 'Payment Method',
              value: fields.method,
              onChange: set('method'),
              options: EXPENSE_PAYMENT_METHODS.map((method) => ({ value: method, label: method })),
            }}
          />
        </div>
        <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
          Notes / Description
          <textarea
            rows={3}
            className={fieldControl}
            placeholder="Details about this expense..."
            value={fields.notes}
            onChange={(event) => set('notes')(event.target.value)}
          />
        </label>
        <div className="rounded-lg border border-dashed border-gray-300 p-3 text-sm">
          <div className="font-medium text-ink">Attach Bill (Image/PDF)</div>
          <button type="button" className={`${plainButton} mt-2`} disabled>
            Select a file to upload
          </button>
        </div>
        <FormActions error={error} submitLabel="Save Expense" saving={saving} onCancel={close} />
      </form>
    </Modal>
  );
}
