import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { X } from 'lucide-react';
import { useState } from 'react';
import { computeInvoiceTotals, lineTotal } from './invoiceTotals';
import { backendClient } from '../foundation/backend/backendClient';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useToast } from '../foundation/ui/ToastProvider';
import { sacCodeFor } from './billingLists';
import type { InvoiceItemRow, InvoiceItemType } from './billingRecords';
import { formatRupees } from './formatRupees';
import { button, input, numberOr, primary, Row } from './invoiceEditorUi';
import { InvoiceLinesTable } from './InvoiceOverview';
import { readData, type Read } from '../foundation/backend/useRead';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { ReadView } from '../foundation/ui/ReadView';
import { NO_GST, type GstSettings, type InvoiceCatalogue } from './useInvoiceEditorData';

const LINE_TYPES: InvoiceItemType[] = ['treatment', 'medication', 'custom'];
const QUICK_TREATMENTS = ['Consultation', 'X-Ray', 'Tooth Extraction'];

/**
 * What is being typed into a draft: the line form and the draft's discount and rates. It is held
 * by the editor, so it outlives the draft view while the editor switches tabs or reloads.
 */
export function useDraftEditing() {
  const [lineType, setLineType] = useState<InvoiceItemType>('treatment');
  const [description, setDescription] = useState('');
  const [tooth, setTooth] = useState('');
  const [qty, setQty] = useState('1');
  const [unitPrice, setUnitPrice] = useState('');
  const [sacCode, setSacCode] = useState('');
  const [editingLine, setEditingLine] = useState<InvoiceItemRow | null>(null);
  const [lineToRemove, setLineToRemove] = useState<InvoiceItemRow | null>(null);
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const [draftDiscount, setDraftDiscount] = useState('');
  const [draftDiscountType, setDraftDiscountType] = useState<'percent' | 'fixed'>('fixed');
  const [discountEditorOpen, setDiscountEditorOpen] = useState(false);
  const [gstEditorOpen, setGstEditorOpen] = useState(false);

  const resetLineForm = () => {
    setDescription('');
    setTooth('');
    setQty('1');
    setUnitPrice('');
    setSacCode('');
    setEditingLine(null);
    setSuggestionsOpen(false);
  };

  /** Back to a fresh draft's state, as when the editor closes. */
  const reset = () => {
    setLineType('treatment');
    resetLineForm();
    setDraftDiscount('');
    setDraftDiscountType('fixed');
    setDiscountEditorOpen(false);
    setGstEditorOpen(false);
  };

  return {
    lineType,
    setLineType,
    description,
    setDescription,
    tooth,
    setTooth,
    qty,
    setQty,
    unitPrice,
    setUnitPrice,
    sacCode,
    setSacCode,
    editingLine,
    setEditingLine,
    lineToRemove,
    setLineToRemove,
    suggestionsOpen,
    setSuggestionsOpen,
    draftDiscount,
    setDraftDiscount,
    draftDiscountType,
    setDraftDiscountType,
    discountEditorOpen,
    setDiscountEditorOpen,
    gstEditorOpen,
    setGstEditorOpen,
    resetLineForm,
    reset,
  };
}

export type DraftEditing = ReturnType<typeof useDraftEditing>;

/** The draft's figures with the typed discount and rates. */
export function draftTotalsFor(
  items: readonly InvoiceItemRow[],
  draft: Pick<DraftEditing, 'draftDiscount' | 'draftDiscountType'>,
  gst: GstSettings,
) {
  const lines = items.map((i) => ({ qty: i.qty, unitPrice: i.unit_price }));
  const draftDiscountAmount =
    draft.draftDiscountType === 'percent'
      ? (computeInvoiceTotals(lines, 0, 0, 0).subtotal * numberOr(draft.draftDiscount, 0)) / 100
      : numberOr(draft.draftDiscount, 0);
  return computeInvoiceTotals(
    lines,
    draftDiscountAmount,
    numberOr(gst.cgst, 0),
    numberOr(gst.sgst, 0),
  );
}

interface InvoiceDraftViewProps {
  invoiceId: string;
  items: readonly InvoiceItemRow[];
  draft: DraftEditing;
  /** The clinic's GST rates, which the user may change for this draft. */
  gst: Read<GstSettings>;
  catalogue: Read<InvoiceCatalogue>;
  reload(id: string): Promise<void>;
}

/** A draft's lines, with the form that adds and changes them, and its running summary. */
export function InvoiceDraftView({
  invoiceId,
  items,
  draft,
  gst: gstRead,
  catalogue,
  reload,
}: InvoiceDraftViewProps) {
  const { showToast } = useToast();
  const { can } = usePermissions();
  const gst = readData(gstRead) ?? NO_GST;
  const setGst = (next: GstSettings) => gstRead.update(() => next);
  const draftTotals = draftTotalsFor(items, draft, gst);
  const lists = readData(catalogue);
  const procedures = lists?.procedures ?? [];
  const medications = lists?.medications ?? [];
  // Escape puts away an open suggestion list or discount form before the editor itself.
  useEscapeToClose(() => draft.setSuggestionsOpen(false), draft.suggestionsOpen);
  useEscapeToClose(() => draft.setDiscountEditorOpen(false), draft.discountEditorOpen);

  const saveLine = async (line: {
    description: string;
    qty: number;
    unit_price: number;
    sac_code: string | null;
    tooth_no: string | null;
    item_type: InvoiceItemType;
  }) => {
    if (draft.editingLine) {
      const { error } = await updateWithSchemaRetry(
        backendClient,
        'invoice_items',
        draft.editingLine.id,
        {
          description: line.description,
          qty: line.qty,
          unit_price: line.unit_price,
          sac_code: line.sac_code,
          tooth_no: line.tooth_no,
        },
      );
      if (error) {
        showToast(`Could not update item: ${error.message}`, 'error');
        return;
      }
    } else {
      const { error } = await insertWithSchemaRetry(backendClient, 'invoice_items', {
        invoice_id: invoiceId,
        ...line,
      });
      // A failed add keeps what was typed, so the line can be sent again.
      if (error) {
        showToast(`Could not add item: ${error.message}`, 'error');
        return;
      }
    }
    draft.resetLineForm();
    await reload(invoiceId);
  };

  const submitLine = () =>
    saveLine({
      description: draft.description.trim(),
      qty: numberOr(draft.qty, 1) || 1,
      unit_price: numberOr(draft.unitPrice, 0),
      sac_code: draft.sacCode.trim() || null,
      tooth_no: draft.tooth.trim() || null,
      item_type: draft.editingLine
        ? (draft.editingLine.item_type as InvoiceItemType)
        : draft.lineType,
    });

  const quickTreatments = QUICK_TREATMENTS.flatMap((name) => {
    const found = procedures.find((p) => p.name?.toLowerCase() === name.toLowerCase());
    return found ? [found] : [];
  });

  const editLine = (item: InvoiceItemRow) => {
    draft.setEditingLine(item);
    draft.setDescription(item.description);
    draft.setQty(String(item.qty ?? 1));
    draft.setUnitPrice(String(item.unit_price ?? ''));
    draft.setSacCode(item.sac_code ?? '');
    draft.setTooth(item.tooth_no ?? '');
  };

  const suggesting = !draft.editingLine && draft.lineType !== 'custom';
  const wanted = draft.description.trim().toLowerCase();
  const suggestions: { name: string; detail: string; pick(): void }[] = !suggesting
    ? []
    : draft.lineType === 'treatment'
      ? procedures
          .filter((p) => (p.name ?? '').toLowerCase().includes(wanted))
          .map((p) => ({
            name: p.name,
            detail: formatRupees(p.price),
            pick: () => {
              draft.setDescription(p.name);
              draft.setUnitPrice(String(numberOr(String(p.price ?? ''), 0)));
              draft.setSacCode(sacCodeFor('treatment') ?? '');
            },
          }))
      : medications
          .filter((m) => (m.name ?? '').toLowerCase().includes(wanted))
          .map((m) => ({
            name: m.name,
            detail: [m.dosage, m.duration].filter(Boolean).join(' · '),
            pick: () => {
              draft.setDescription([m.name, m.dosage, m.duration].filter(Boolean).join(' — '));
              draft.setUnitPrice('0');
              draft.setSacCode(sacCodeFor('medication') ?? '');
            },
          }));
  const pickSuggestion = (entry: { pick(): void }) => {
    entry.pick();
    draft.setSuggestionsOpen(false);
  };

  const lineForm = can('finance', 'write') && (
    <div className="space-y-3 rounded-xl border p-4 dark:border-slate-700">
      {catalogue.status === 'failed' && (
        <ReadFailed onRetry={catalogue.retry} className="p-3">
          <p>Could not load the treatment and medication price lists: {catalogue.message}</p>
        </ReadFailed>
      )}
      <div className="flex items-center justify-between">
        <h4 className="font-semibold">{draft.editingLine ? 'Edit line' : 'Add line'}</h4>
        {draft.editingLine && (
          <button className={button} onClick={draft.resetLineForm}>
            Cancel
          </button>
        )}
      </div>
      {!draft.editingLine && (
        <div className="flex flex-wrap gap-2">
          {LINE_TYPES.map((type) => (
            <button
              key={type}
              className={`${draft.lineType === type ? primary : button} capitalize`}
              onClick={() => {
                draft.setLineType(type);
                draft.setDescription('');
                draft.setUnitPrice('');
                draft.setSacCode('');
                draft.setSuggestionsOpen(false);
              }}
            >
              {type}
            </button>
          ))}
        </div>
      )}
      {!draft.editingLine && draft.lineType !== 'custom' && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span>Quick:</span>
          {draft.lineType === 'treatment'
            ? quickTreatments.map((p) => (
                <button
                  key={p.name}
                  className={button}
                  onClick={() =>
                    saveLine({
                      description: p.name,
                      qty: 1,
                      unit_price: numberOr(String(p.price ?? ''), 0),
                      sac_code: sacCodeFor('treatment'),
                      tooth_no: null,
                      item_type: 'treatment',
                    })
                  }
                >
                  {`+ ${p.name} (${formatRupees(p.price)})`}
                </button>
              ))
            : medications.slice(0, 3).map((m) => (
                <button
                  key={m.name}
                  className={button}
                  onClick={() =>
                    saveLine({
                      description: [m.name, m.dosage, m.duration].filter(Boolean).join(' — '),
                      qty: m.default_qty ?? 1,
                      unit_price: 0,
                      sac_code: sacCodeFor('medication'),
                      tooth_no: null,
                      item_type: 'medication',
                    })
                  }
                >
                  {`+ ${m.name}`}
                </button>
              ))}
        </div>
      )}
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        <div className="relative col-span-2">
          <input
            className={`${input} w-full`}
            placeholder={
              draft.lineType === 'custom' ? 'Description' : `Search ${draft.lineType}s...`
            }
            aria-label="Description"
            value={draft.description}
            onChange={(e) => {
              draft.setDescription(e.target.value);
              draft.setSuggestionsOpen(suggesting && e.target.value.trim() !== '');
            }}
            onFocus={() => draft.setSuggestionsOpen(suggesting && draft.description.trim() !== '')}
            onBlur={() => window.setTimeout(() => draft.setSuggestionsOpen(false), 150)}
          />
          {draft.suggestionsOpen && suggesting && draft.description.trim() !== '' && (
            <ul
              role="listbox"
              aria-label={`Matching ${draft.lineType}s`}
              className="absolute z-10 mt-1 max-h-60 w-full overflow-y-auto rounded-lg border border-slate-200 bg-white text-sm shadow-lg dark:border-slate-700 dark:bg-slate-800"
            >
              {catalogue.status === 'loading' ? (
                <li className="px-3 py-2 text-slate-500 dark:text-slate-400">Loading...</li>
              ) : catalogue.status === 'failed' ? (
                <li className="px-3 py-2 text-red-700 dark:text-red-300">
                  The price lists could not be read.
                </li>
              ) : suggestions.length === 0 ? (
                <li className="px-3 py-2 text-slate-500 dark:text-slate-400">
                  {draft.lineType === 'treatment' ? 'No treatments found' : 'No medications found'}
                </li>
              ) : (
                suggestions.map((entry, index) => (
                  <li
                    key={`${entry.name}-${index}`}
                    role="option"
                    aria-selected={false}
                    className="flex cursor-pointer justify-between gap-2 px-3 py-2 hover:bg-slate-50 dark:hover:bg-slate-700"
                    onMouseDown={(e) => {
                      e.preventDefault();
                      pickSuggestion(entry);
                    }}
                  >
                    <span>{entry.name}</span>
                    <span className="text-slate-500 dark:text-slate-400">{entry.detail}</span>
                  </li>
                ))
              )}
            </ul>
          )}
        </div>
        <input
          className={input}
          placeholder="Tooth / area"
          aria-label="Tooth / area"
          value={draft.tooth}
          onChange={(e) => draft.setTooth(e.target.value)}
        />
        <input
          className={input}
          type="number"
          min={1}
          aria-label="Quantity"
          value={draft.qty}
          onChange={(e) => draft.setQty(e.target.value)}
        />
        <input
          className={input}
          type="number"
          aria-label="Unit price"
          placeholder="0.00"
          value={draft.unitPrice}
          onChange={(e) => draft.setUnitPrice(e.target.value)}
        />
        <div className="text-sm">
          Line total{' '}
          <strong>
            {formatRupees(
              lineTotal({ qty: numberOr(draft.qty, 0), unitPrice: numberOr(draft.unitPrice, 0) }),
            )}
          </strong>
        </div>
      </div>
      <button className={primary} disabled={!draft.description.trim()} onClick={submitLine}>
        {draft.editingLine ? 'Update item' : '+ Add item'}
      </button>
    </div>
  );

  const draftSummary = (
    <div className="ml-auto w-full max-w-xs space-y-1 text-sm">
      <Row label="Subtotal" value={formatRupees(draftTotals.subtotal)} />
      <div className="flex justify-between">
        <span>Discount</span>
        <button
          className="text-violet-600 dark:text-violet-300"
          onClick={() => {
            draft.setDraftDiscount('');
            draft.setDraftDiscountType('fixed');
            draft.setDiscountEditorOpen(true);
          }}
        >
          -{formatRupees(draftTotals.discount)}
        </button>
      </div>
      {draft.discountEditorOpen && (
        <div className="flex gap-1">
          {(['percent', 'fixed'] as const).map((type) => (
            <button
              key={type}
              className={draft.draftDiscountType === type ? primary : button}
              onClick={() => draft.setDraftDiscountType(type)}
            >
              {type === 'percent' ? '%' : '₹'}
            </button>
          ))}
          <input
            autoFocus
            aria-label="Discount"
            className={`${input} w-24`}
            type="number"
            value={draft.draftDiscount}
            onChange={(e) => draft.setDraftDiscount(e.target.value)}
          />
          <button className={button} onClick={() => draft.setDiscountEditorOpen(false)}>
            Apply
          </button>
        </div>
      )}
      {gst.applies && (
        <div className="flex justify-between">
          <span>GST</span>
          <button
            className="text-violet-600 dark:text-violet-300"
            onClick={() => draft.setGstEditorOpen(true)}
          >
            {formatRupees(draftTotals.cgstAmount + draftTotals.sgstAmount)} (
            {draftTotals.cgstPercent + draftTotals.sgstPercent}%)
          </button>
        </div>
      )}
      {draft.gstEditorOpen && (
        <div className="flex items-center gap-1">
          <input
            aria-label="CGST %"
            title="CGST %"
            className={`${input} w-20`}
            type="number"
            value={gst.cgst}
            onChange={(e) => setGst({ ...gst, cgst: e.target.value })}
          />
          +
          <input
            aria-label="SGST %"
            title="SGST %"
            className={`${input} w-20`}
            type="number"
            value={gst.sgst}
            onChange={(e) => setGst({ ...gst, sgst: e.target.value })}
          />
          <button
            aria-label="Close GST"
            className={button}
            onClick={() => draft.setGstEditorOpen(false)}
          >
            <X className="h-3 w-3" />
          </button>
        </div>
      )}
      <Row label="Total amount" value={formatRupees(draftTotals.grandTotal)} strong />
    </div>
  );

  return (
    <>
      {lineForm}
      <InvoiceLinesTable items={items} onEdit={editLine} onRemove={draft.setLineToRemove} />
      {/* The totals hang on the GST rates: without them none is drawn. */}
      <ReadView read={gstRead} what="the clinic's GST rates" className="ml-auto max-w-xs p-3">
        {() => draftSummary}
      </ReadView>
    </>
  );
}

interface RemoveLineDialogProps {
  invoiceId: string | null;
  draft: DraftEditing;
  reload(id: string): Promise<void>;
}

/** Asks before a draft's line comes off the bill. */
export function RemoveLineDialog({
  invoiceId: currentId,
  draft: { lineToRemove, setLineToRemove },
  reload,
}: RemoveLineDialogProps) {
  useEscapeToClose(() => setLineToRemove(null), lineToRemove !== null);
  if (!lineToRemove) return null;
  return (
    <div
      role="dialog"
      aria-label="Remove this item?"
      className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 p-4"
    >
      <div className="max-w-sm space-y-3 rounded-2xl bg-white p-5 dark:bg-slate-900">
        <h3 className="font-semibold">Remove this item?</h3>
        <p className="text-sm">
          {lineToRemove.description} comes off this bill and the total drops by{' '}
          {formatRupees(lineTotal({ qty: lineToRemove.qty, unitPrice: lineToRemove.unit_price }))}.
        </p>
        <div className="flex justify-end gap-2">
          <button className={button} onClick={() => setLineToRemove(null)}>
            Cancel
          </button>
          <button
            className={primary}
            onClick={async () => {
              const id = lineToRemove.id;
              setLineToRemove(null);
              await backendClient.from('invoice_items').delete().eq('id', id);
              if (currentId) await reload(currentId);
            }}
          >
            Remove item
          </button>
        </div>
      </div>
    </div>
  );
}
