import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { useToast } from '../foundation/ui/ToastProvider';
import type { InvoiceDiscountRow, InvoiceItemRow } from './billingRecords';
import { discountType, discountValue, discountValueColumns } from './discounts';
import { formatRupees } from './formatRupees';
import type { IssuedAmounts } from './invoiceAmounts';
import { insertInvoiceDiscount, updateInvoiceDiscount } from './invoiceDiscountWrites';
import { button, input, numberOr, primary, Row } from './invoiceEditorUi';
import { InvoiceLinesTable } from './InvoiceOverview';

/**
 * The discount being added to or changed on an issued invoice. It is held by the editor, so it
 * outlives the issued view while the editor switches tabs or reloads.
 */
export function useDiscountForm() {
  const [discountForm, setDiscountForm] = useState<{ id: string | null } | null>(null);
  const [extraType, setExtraType] = useState<'percent' | 'fixed'>('fixed');
  const [extraValue, setExtraValue] = useState('');
  const [extraReason, setExtraReason] = useState('');
  const [savingDiscount, setSavingDiscount] = useState(false);
  return {
    discountForm,
    setDiscountForm,
    extraType,
    setExtraType,
    extraValue,
    setExtraValue,
    extraReason,
    setExtraReason,
    savingDiscount,
    setSavingDiscount,
  };
}

export type DiscountForm = ReturnType<typeof useDiscountForm>;

interface InvoiceIssuedViewProps {
  invoiceId: string;
  items: readonly InvoiceItemRow[];
  discounts: readonly InvoiceDiscountRow[];
  amounts: IssuedAmounts;
  form: DiscountForm;
  reload(id: string): Promise<void>;
}

/** An issued invoice's lines, its discounts (added, changed, removed) and what is still owed. */
export function InvoiceIssuedView({
  invoiceId: currentId,
  items,
  discounts,
  amounts,
  form,
  reload,
}: InvoiceIssuedViewProps) {
  const { showToast } = useToast();
  const confirm = useConfirm();
  const { can } = usePermissions();
  // Escape puts away the discount form before the editor itself.
  useEscapeToClose(() => form.setDiscountForm(null), form.discountForm !== null);

  const saveExtraDiscount = async () => {
    if (!form.discountForm) return;
    const value = numberOr(form.extraValue, 0);
    if (!(value > 0)) return;
    const fields = {
      ...discountValueColumns(value),
      discount_type: form.extraType,
      reason: form.extraReason.trim() || null,
    };
    form.setSavingDiscount(true);
    const { error } = form.discountForm.id
      ? await updateInvoiceDiscount(backendClient, form.discountForm.id, fields)
      : await insertInvoiceDiscount(backendClient, { invoice_id: currentId, ...fields });
    form.setSavingDiscount(false);
    if (error) {
      showToast(
        `${form.discountForm.id ? 'Could not update discount: ' : 'Could not add discount: '}${error.message}`,
        'error',
      );
      return;
    }
    form.setDiscountForm(null);
    form.setExtraValue('');
    form.setExtraReason('');
    await reload(currentId);
  };

  const removeDiscount = async (id: string) => {
    if (!(await confirm('Remove this discount?'))) return;
    await backendClient.from('invoice_discounts').delete().eq('id', id);
    await reload(currentId);
  };

  const issuedSummary = (
    <div className="ml-auto w-full max-w-xs space-y-1 text-sm">
      <Row label="Subtotal" value={formatRupees(amounts.base)} />
      {amounts.gst > 0 && (
        <Row label={`GST (${amounts.rate}%)`} value={formatRupees(amounts.gst)} />
      )}
      {amounts.discounts > 0 && (
        <Row label="Discounts" value={`-${formatRupees(amounts.discounts)}`} />
      )}
      <Row label="Total amount" value={formatRupees(amounts.due)} strong />
      <Row label="Paid" value={formatRupees(amounts.paid)} />
      <Row label="Balance due" value={formatRupees(amounts.balance)} strong />
    </div>
  );

  const extraDiscounts = (
    <div className="space-y-2">
      {!form.discountForm && can('finance', 'write') && (
        <button
          className={button}
          onClick={() => {
            form.setDiscountForm({ id: null });
            form.setExtraValue('');
            form.setExtraReason('');
          }}
        >
          + Add discount
        </button>
      )}
      {form.discountForm && (
        <div className="flex flex-wrap gap-2">
          {(['percent', 'fixed'] as const).map((type) => (
            <button
              key={type}
              className={form.extraType === type ? primary : button}
              onClick={() => form.setExtraType(type)}
            >
              {type === 'percent' ? '%' : '₹'}
            </button>
          ))}
          <input
            className={`${input} w-28`}
            type="number"
            placeholder="Amount"
            value={form.extraValue}
            onChange={(e) => form.setExtraValue(e.target.value)}
          />
          <input
            className={`${input} flex-1`}
            placeholder="Reason e.g. Goodwill, long-standing patient"
            value={form.extraReason}
            onChange={(e) => form.setExtraReason(e.target.value)}
          />
          <button className={primary} disabled={form.savingDiscount} onClick={saveExtraDiscount}>
            {form.discountForm.id ? 'Update discount' : 'Apply discount'}
          </button>
          <button className={button} onClick={() => form.setDiscountForm(null)}>
            Cancel
          </button>
        </div>
      )}
      <ul className="text-sm">
        {discounts.map((row) => (
          <li key={row.id} className="flex items-center gap-2">
            <span>
              {discountType(row) === 'percent'
                ? `${discountValue(row)}%`
                : formatRupees(discountValue(row))}
              {row.reason ? ` (${row.reason})` : ''}{' '}
              {new Date(row.created_at).toLocaleDateString('en-GB')}
            </span>
            {can('finance', 'edit') && (
              <button
                className="text-violet-600 dark:text-violet-300"
                onClick={() => {
                  form.setDiscountForm({ id: row.id });
                  form.setExtraType(discountType(row));
                  form.setExtraValue(String(discountValue(row)));
                  form.setExtraReason(row.reason ?? '');
                }}
              >
                Edit
              </button>
            )}
            {can('finance', 'delete') && (
              <button
                className="text-rose-600 dark:text-rose-400"
                onClick={() => removeDiscount(row.id)}
              >
                Remove
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>
  );

  return (
    <>
      <InvoiceLinesTable items={items} />
      {extraDiscounts}
      {issuedSummary}
      {amounts.balance > 0 && (
        <div className="rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-900/30 dark:text-amber-100">
          <strong>
            {amounts.paid > 0 ? 'This invoice is partly paid' : 'This invoice is unpaid'}
          </strong>{' '}
          {formatRupees(amounts.balance)} still to collect. Record the remaining payment to settle
          it.
        </div>
      )}
    </>
  );
}
