import { useEffect, useState, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import { PETTY_CASH_SPEND_CATEGORIES } from './billingLists';
import { DialogFooter } from './DialogFooter';
import { PETTY_CASH_MODES, pettyCashEntryFor, type PettyCashMode } from './drawerEntries';
import { formatGrouped } from './formatRupees';

export interface PettyCashDialogProps {
  open: boolean;
  mode: PettyCashMode;
  /** The drawer's balance as the page shows it; a day close counts against it. */
  currentBalance: number;
  /** The clinic whose drawer takes the entry (the root clinic, where the drawer list reads). */
  clinicId: string;
  onClose(): void;
  onSaved(): void;
}

/** Writes one drawer entry: a top-up, a spend, an adjustment or a day close. */
export function PettyCashDialog({
  open,
  mode,
  currentBalance,
  clinicId,
  onClose,
  onSaved,
}: PettyCashDialogProps) {
  const { showToast } = useToast();
  const [amount, setAmount] = useState('');
  const [counted, setCounted] = useState('');
  const [whatFor, setWhatFor] = useState('');
  const [category, setCategory] = useState(PETTY_CASH_SPEND_CATEGORIES[0]);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setAmount('');
    setWhatFor('');
    setCategory(PETTY_CASH_SPEND_CATEGORIES[0]);
    setCounted(String(currentBalance));
    setError(null);
  }, [open, mode, currentBalance]);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const built = pettyCashEntryFor(mode, { amount, counted, whatFor, category }, currentBalance);
    if (built.error !== null) {
      setError(built.error);
      return;
    }
    setSaving(true);
    setError(null);
    const { error: insertError } = await backendClient
      .from('petty_cash_entries')
      .insert({ ...built.entry, clinic_id: clinicId });
    setSaving(false);
    if (insertError) {
      setError(insertError.message);
      return;
    }
    showToast('Recorded.', 'success');
    onSaved();
    onClose();
  };

  const { title, subtitle } = PETTY_CASH_MODES[mode];
  return (
    <Modal open={open} onClose={onClose} title={title} subtitle={subtitle}>
      <form onSubmit={save} noValidate className="flex flex-col gap-4">
        {mode === 'close' ? (
          <FormField
            field={{
              label: 'Counted in drawer (₹)',
              type: 'number',
              value: counted,
              onChange: setCounted,
            }}
          >
            <p className="text-sm text-ink-muted">
              Record says ₹{formatGrouped(currentBalance)} should be in the drawer.
            </p>
          </FormField>
        ) : (
          <FormField
            field={{
              label: mode === 'adjust' ? 'Amount (₹) — negative to remove' : 'Amount (₹)',
              type: 'number',
              placeholder: '0.00',
              value: amount,
              onChange: setAmount,
            }}
          />
        )}
        {mode === 'spend' && (
          <FormField
            field={{
              label: 'Category',
              value: category,
              onChange: setCategory,
              options: PETTY_CASH_SPEND_CATEGORIES.map((name) => ({ value: name, label: name })),
            }}
          />
        )}
        {mode !== 'close' && (
          <FormField
            field={{
              label: mode === 'spend' ? 'What for' : 'What for (optional)',
              placeholder: mode === 'spend' ? 'e.g. Gloves and masks' : 'Notes',
              value: whatFor,
              onChange: setWhatFor,
            }}
          />
        )}
        <DialogFooter error={error} saving={saving} saveLabel="Save" onCancel={onClose} />
      </form>
    </Modal>
  );
}
