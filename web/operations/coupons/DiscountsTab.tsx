import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { useRead } from '../../foundation/backend/useRead';
import { FormField } from '../../foundation/ui/FormField';
import { Modal } from '../../foundation/ui/Modal';
import { ModalForm } from '../../foundation/ui/ModalForm';
import { ReadView } from '../../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../../foundation/ui/Spinner';
import type { ShowToast } from '../../foundation/ui/ToastProvider';
import type { Confirm } from '../../foundation/ui/ConfirmProvider';
import { CARD, CELL, Pill, PRIMARY_BUTTON, SECONDARY_BUTTON, TABLE_HEAD } from '../OperationsUi';
import {
  discountText,
  EMPTY_OFFER_FORM,
  formFromOffer,
  offerColumns,
  validityText,
  type OfferForm,
  type OfferRow,
} from './offerForm';

export function DiscountsTab({
  clinicId,
  confirm,
  showToast,
}: {
  clinicId: string | null;
  confirm: Confirm;
  showToast: ShowToast;
}) {
  const offers = useRead(
    () =>
      backendClient.from<OfferRow>('offers').select('*').order('created_at', { ascending: false }),
    [],
  );
  const load = offers.retry;
  const [form, setForm] = useState<{ fields: OfferForm; editingId: string | null } | null>(null);

  const toggle = async (offer: OfferRow) => {
    const { error } = await backendClient
      .from('offers')
      .update({ active: !offer.active })
      .eq('id', offer.id);
    if (error) showToast(`Could not change the offer: ${error.message}`, 'error');
    load();
  };

  const remove = async (offer: OfferRow) => {
    if (!(await confirm('Delete this offer?', { confirmLabel: 'Delete' }))) return;
    const { error } = await backendClient.from('offers').delete().eq('id', offer.id);
    if (error) showToast(`Could not delete the offer: ${error.message}`, 'error');
    load();
  };

  const openNew = () => setForm({ fields: EMPTY_OFFER_FORM, editingId: null });

  return (
    <div className={CARD}>
      <div className="flex justify-end border-b border-gray-100 px-4 py-3 dark:border-slate-800">
        <button type="button" onClick={openNew} className={PRIMARY_BUTTON}>
          <Plus aria-hidden="true" className="h-4 w-4" />
          New offer
        </button>
      </div>
      <ReadView
        read={offers}
        what="the offers"
        loading={<SectionLoader size="panel" />}
        className="m-4 p-4"
      >
        {(offers) =>
          offers.length === 0 ? (
            <div className="py-10 text-center text-sm text-ink-muted">
              <p>No offers yet. Create your first discount.</p>
              <button
                type="button"
                onClick={openNew}
                className="mt-2 font-semibold text-brand-700 hover:underline"
              >
                + New offer
              </button>
            </div>
          ) : (
            <div className="overflow-x-auto">
              <table className="w-full text-left text-sm">
                <thead className={TABLE_HEAD}>
                  <tr>
                    {['Offer', 'Discount', 'Valid', 'Code', 'Status', 'Actions'].map((h) => (
                      <th key={h} className="px-4 py-3 font-semibold">
                        {h}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {offers.map((offer) => (
                    <tr
                      key={offer.id}
                      className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                    >
                      <td className={`${CELL} font-semibold text-ink dark:text-white`}>
                        {offer.name}
                      </td>
                      <td className={CELL}>{discountText(offer)}</td>
                      <td className={CELL}>{validityText(offer)}</td>
                      <td className={CELL}>{offer.code || '—'}</td>
                      <td className={CELL}>
                        <button type="button" onClick={() => void toggle(offer)}>
                          <Pill tone={offer.active ? 'green' : 'violet'}>
                            {offer.active ? 'Active' : 'Inactive'}
                          </Pill>
                        </button>
                      </td>
                      <td className={CELL}>
                        <div className="flex gap-1">
                          <button
                            type="button"
                            aria-label="Edit offer"
                            onClick={() =>
                              setForm({ fields: formFromOffer(offer), editingId: offer.id })
                            }
                            className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100"
                          >
                            <Pencil aria-hidden="true" className="h-4 w-4" />
                          </button>
                          <button
                            type="button"
                            aria-label="Delete offer"
                            onClick={() => void remove(offer)}
                            className="rounded-lg p-1.5 text-red-500 hover:bg-red-50"
                          >
                            <Trash2 aria-hidden="true" className="h-4 w-4" />
                          </button>
                        </div>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )
        }
      </ReadView>
      {form && (
        <OfferDialog
          initial={form.fields}
          editingId={form.editingId}
          clinicId={clinicId}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            load();
          }}
        />
      )}
    </div>
  );
}

function OfferDialog({
  initial,
  editingId,
  clinicId,
  onClose,
  onSaved,
}: {
  initial: OfferForm;
  editingId: string | null;
  clinicId: string | null;
  onClose(): void;
  onSaved(): void;
}) {
  const [fields, setFields] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const set = <K extends keyof OfferForm>(key: K, value: OfferForm[K]) =>
    setFields((f) => ({ ...f, [key]: value }));
  const text = (
    key: 'name' | 'percentOff' | 'fixedAmount' | 'validFrom' | 'validTo' | 'code' | 'minBill',
    label: string,
    extra: { type?: string; placeholder?: string } = {},
  ) => ({
    label,
    value: fields[key],
    onChange: (value: string) => set(key, value),
    ...extra,
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!fields.name.trim()) return;
    const checked = offerColumns(fields);
    if (checked.error !== null) {
      setError(checked.error);
      return;
    }
    setError('');
    setSaving(true);
    const { error: failure } = editingId
      ? await backendClient.from('offers').update(checked.row).eq('id', editingId)
      : await backendClient.from('offers').insert({ ...checked.row, clinic_id: clinicId });
    setSaving(false);
    if (failure) {
      setError('Could not save this offer.');
      return;
    }
    onSaved();
  };

  return (
    <Modal open onClose={onClose} title={editingId ? 'Edit offer' : 'New offer'}>
      <ModalForm onSubmit={(event) => void submit(event)}>
        <FormField field={text('name', 'Offer name', { placeholder: 'e.g. Diwali 10% off' })} />
        <FormField
          field={{
            label: 'Discount type',
            value: fields.discountType,
            onChange: (value) => set('discountType', value === 'fixed' ? 'fixed' : 'percentage'),
            options: [
              { value: 'percentage', label: 'Percentage (%)' },
              { value: 'fixed', label: 'Fixed amount (₹)' },
            ],
          }}
        />
        {fields.discountType === 'percentage' ? (
          <FormField
            field={text('percentOff', 'Percent off', { type: 'number', placeholder: '10' })}
          />
        ) : (
          <FormField
            field={text('fixedAmount', 'Amount off (₹)', { type: 'number', placeholder: '500' })}
          />
        )}
        <div className="grid grid-cols-2 gap-3">
          <FormField field={text('validFrom', 'Valid from', { type: 'date' })} />
          <FormField field={text('validTo', 'Valid to', { type: 'date' })} />
        </div>
        <FormField field={text('code', 'Code (optional)', { placeholder: 'DIWALI10' })} />
        <FormField
          field={text('minBill', 'Min bill (₹, optional)', { type: 'number', placeholder: '0' })}
        />
        <label className="flex items-center gap-2 text-sm text-ink">
          <input
            type="checkbox"
            checked={fields.active}
            onChange={(event) => set('active', event.target.checked)}
          />
          Active
        </label>
        {error && (
          <p
            role="alert"
            className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
          >
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <button type="button" onClick={onClose} className={SECONDARY_BUTTON}>
            Cancel
          </button>
          <button type="submit" disabled={saving} className={PRIMARY_BUTTON}>
            {saving && <Spinner />}
            {editingId ? 'Save changes' : 'Create offer'}
          </button>
        </div>
      </ModalForm>
    </Modal>
  );
}
