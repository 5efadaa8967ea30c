import { X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { computeInvoiceTotals, lineTotal } from '../documents/invoiceTotals';
import { backendClient } from '../foundation/backend/backendClient';
import { containsPattern } from '../foundation/backend/filterEncoding';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { GuardedDeleteDialog } from '../foundation/security/GuardedDeleteDialog';
import { fetchClinicSettings, type ClinicSettingsRow } from '../foundation/security/masterPassword';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
import { INVOICE_PAYMENT_METHODS, sacCodeFor } from './billingLists';
import type { InvoiceItemRow, InvoiceItemType, InvoicePaymentRow } from './billingRecords';
import { discountType, discountValue, discountValueColumns } from './discounts';
import { clinicToday } from './financeDates';
import { formatGrouped, formatRupees } from './formatRupees';
import {
  lastPaymentDays,
  issuedAmounts,
  paymentRefusal,
  remainingAfterEach,
  settledAmount,
} from './invoiceAmounts';
import { insertInvoiceDiscount, updateInvoiceDiscount } from './invoiceDiscountWrites';
import {
  loadInvoice,
  printLoadedInvoice,
  sendOrOpenChat,
  type LoadedInvoice,
} from './invoiceEditorData';
import { insertNumberedInvoice, invoiceCreationMessage } from './invoiceNumbers';
import { PaymentRing } from './PaymentRing';
import { numberReceipts } from './receiptNumbers';
import { StatusBadge } from './InvoiceStatusBadge';
import { editorStatusLabel } from './statusLabels';

export interface InvoicePatient {
  id: string;
  name: string | null;
  phone: string | null;
}

export interface InvoiceEditorProps {
  open: boolean;
  onClose(): void;
  onSaved?(invoiceId?: string): void;
  invoiceId?: string | null;
  initialPatient?: InvoicePatient | null;
  openPayment?: boolean;
  casePaperId?: string | null;
}

interface GstSettings {
  applies: boolean;
  cgst: string;
  sgst: string;
  clinicName: string;
}

const LINE_TYPES: InvoiceItemType[] = ['treatment', 'medication', 'custom'];
const QUICK_TREATMENTS = ['Consultation', 'X-Ray', 'Tooth Extraction'];

const createdOn = (text: string) =>
  new Date(text).toLocaleString('en-GB', {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });

const numberOr = (text: string, fallback: number) => {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) ? value : fallback;
};

const button =
  'rounded-lg px-3 py-2 text-sm font-medium disabled:opacity-50 border border-slate-300 dark:border-slate-600';
const primary =
  'rounded-lg bg-violet-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50';
const input =
  'rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800';

/** The invoice panel: makes a draft, edits and finalises it, then collects it in parts. */
export function InvoiceEditor({
  open,
  onClose,
  onSaved,
  invoiceId = null,
  initialPatient = null,
  openPayment = false,
  casePaperId = null,
}: InvoiceEditorProps) {
  const { showToast } = useToast();
  const confirm = useConfirm();
  const { can } = usePermissions();
  const { rootClinicId } = useCurrentClinic();
  const [securityRow, setSecurityRow] = useState<ClinicSettingsRow | null>(null);
  const [gst, setGst] = useState<GstSettings>({
    applies: false,
    cgst: '0',
    sgst: '0',
    clinicName: '',
  });
  const [currentId, setCurrentId] = useState<string | null>(null);
  const [loaded, setLoaded] = useState<LoadedInvoice | null>(null);
  const [loading, setLoading] = useState(false);
  const [tab, setTab] = useState<'invoice' | 'payments'>('invoice');
  const [pendingPayment, setPendingPayment] = useState(false);
  // One draft per opening and patient: a host that hands a fresh patient object on each
  // render must not create a second invoice.
  const draftedFor = useRef<string | null>(null);

  // Creation form.
  const [search, setSearch] = useState('');
  const [results, setResults] = useState<InvoicePatient[]>([]);
  const [chosen, setChosen] = useState<InvoicePatient | null>(null);
  const [appointments, setAppointments] = useState<
    { id: string; date: string; time: string | null }[]
  >([]);
  const [linkedAppointment, setLinkedAppointment] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  // A draft that could not be made falls back to the creation form, patient chosen, to retry.
  const [draftFailed, setDraftFailed] = useState(false);

  // Line form and catalogues.
  const [lineType, setLineType] = useState<InvoiceItemType>('treatment');
  const [description, setDescription] = useState('');
  const [tooth, setTooth] = useState('');
  const [qty, setQty] = useState('1');
  const [unitPrice, setUnitPrice] = useState('');
  const [sacCode, setSacCode] = useState('');
  const [editingLine, setEditingLine] = useState<InvoiceItemRow | null>(null);
  const [lineToRemove, setLineToRemove] = useState<InvoiceItemRow | null>(null);
  const [catalogLoading, setCatalogLoading] = useState(false);
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const [procedures, setProcedures] = useState<{ name: string; price: unknown }[]>([]);
  const [medications, setMedications] = useState<
    {
      name: string;
      dosage?: string | null;
      duration?: string | null;
      default_qty?: number | null;
    }[]
  >([]);

  // Draft discount and rates.
  const [draftDiscount, setDraftDiscount] = useState('');
  const [draftDiscountType, setDraftDiscountType] = useState<'percent' | 'fixed'>('fixed');
  const [discountEditorOpen, setDiscountEditorOpen] = useState(false);
  const [gstEditorOpen, setGstEditorOpen] = useState(false);

  // Extra discounts.
  const [discountForm, setDiscountForm] = useState<{ id: string | null } | null>(null);
  const [extraType, setExtraType] = useState<'percent' | 'fixed'>('fixed');
  const [extraValue, setExtraValue] = useState('');
  const [extraReason, setExtraReason] = useState('');
  const [savingDiscount, setSavingDiscount] = useState(false);

  // Payments.
  const [paymentOpen, setPaymentOpen] = useState(false);
  const [fullBalance, setFullBalance] = useState(true);
  const [paymentAmount, setPaymentAmount] = useState('');
  const [paymentDate, setPaymentDate] = useState(() => clinicToday());
  const [paymentMethod, setPaymentMethod] = useState('Cash');
  const [paymentNote, setPaymentNote] = useState('');
  const [savingPayment, setSavingPayment] = useState(false);
  const [paymentToRemove, setPaymentToRemove] = useState<InvoicePaymentRow | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);

  useEffect(() => {
    void fetchClinicSettings().then(({ data }) => setSecurityRow(data));
  }, []);

  const resetLineForm = () => {
    setDescription('');
    setTooth('');
    setQty('1');
    setUnitPrice('');
    setSacCode('');
    setEditingLine(null);
    setSuggestionsOpen(false);
  };

  useEffect(() => {
    if (open) return;
    draftedFor.current = null;
    setDraftFailed(false);
    setCurrentId(null);
    setLoaded(null);
    setSearch('');
    setResults([]);
    setChosen(null);
    setAppointments([]);
    setLinkedAppointment(null);
    setLineType('treatment');
    resetLineForm();
    setDraftDiscount('');
    setDraftDiscountType('fixed');
    setDiscountEditorOpen(false);
    setGstEditorOpen(false);
    setDiscountForm(null);
    setPaymentOpen(false);
    setPendingPayment(false);
    setTab('invoice');
  }, [open]);

  useEffect(() => {
    if (!open) return;
    setPaymentDate(clinicToday());
    void backendClient
      .from<{
        gst_cgst_percent: number | null;
        gst_sgst_percent: number | null;
        gst_number: string | null;
        clinic_name: string | null;
      }>('clinic_settings')
      .select('gst_cgst_percent, gst_sgst_percent, gst_number, clinic_name')
      .limit(1)
      .maybeSingle()
      .then(({ data }) => {
        const applies = Boolean(data?.gst_number?.trim());
        setGst({
          applies,
          cgst: applies ? String(data?.gst_cgst_percent ?? 9) : '0',
          sgst: applies ? String(data?.gst_sgst_percent ?? 9) : '0',
          clinicName: data?.clinic_name ?? '',
        });
      });
  }, [open]);

  const reload = useCallback(async (id: string) => {
    setLoading(true);
    const { data } = await loadInvoice(id);
    setLoading(false);
    if (data) setLoaded(data);
  }, []);

  const createDraft = useCallback(
    async (patient: InvoicePatient, appointmentId: string | null) => {
      if (!rootClinicId) return;
      setCreating(true);
      const { data, error } = await insertNumberedInvoice<{ id: string }>(backendClient, {
        patient_id: patient.id,
        appointment_id: appointmentId,
        case_paper_id: casePaperId ?? null,
        clinic_id: rootClinicId,
        treatment_description: '',
        total_amount: 0,
        status: 'draft',
      });
      setCreating(false);
      if (error || !data) {
        showToast(invoiceCreationMessage(error ?? { message: 'no row came back' }), 'error');
        setDraftFailed(true);
        return;
      }
      setCurrentId(data.id);
      await reload(data.id);
      onSaved?.(data.id);
    },
    [casePaperId, onSaved, reload, rootClinicId, showToast],
  );

  const initialPatientId = initialPatient?.id ?? null;
  useEffect(() => {
    if (!open) return;
    setCurrentId(invoiceId);
    setPendingPayment(openPayment);
    if (invoiceId) {
      void reload(invoiceId);
      return;
    }
    if (!initialPatient || !rootClinicId || draftedFor.current === initialPatient.id) return;
    draftedFor.current = initialPatient.id;
    setChosen(initialPatient);
    void createDraft(initialPatient, null);
    // The patient is followed by its id, so a fresh object of the same patient is no change.
  }, [open, invoiceId, initialPatientId, openPayment, rootClinicId]);

  useEffect(() => {
    if (!open || !currentId) return;
    setCatalogLoading(true);
    void Promise.all([
      backendClient.from<{ name: string; price: unknown }>('procedures').select('*').order('name'),
      backendClient.from('medication_pricing').select('*').order('name'),
    ]).then(([p, m]) => {
      setProcedures(p.data ?? []);
      setMedications((m.data ?? []) as typeof medications);
      setCatalogLoading(false);
    });
  }, [open, currentId]);

  // Patient search: the newest text wins, an older answer arriving late is dropped.
  const searchTurn = useRef(0);
  useEffect(() => {
    const turn = ++searchTurn.current;
    if (!search.trim() || !rootClinicId) {
      setResults([]);
      return;
    }
    const timer = window.setTimeout(async () => {
      const pattern = containsPattern(search);
      const { data } = await backendClient
        .from<InvoicePatient>('patients')
        .select('*')
        .eq('clinic_id', rootClinicId)
        .or([
          { column: 'name', operator: 'ilike', value: pattern },
          { column: 'phone', operator: 'ilike', value: pattern },
        ])
        .limit(10);
      if (turn !== searchTurn.current) return;
      const seen = new Set<string>();
      setResults((data ?? []).filter((row) => !seen.has(row.id) && Boolean(seen.add(row.id))));
    }, 250);
    return () => window.clearTimeout(timer);
  }, [search, rootClinicId]);

  useEffect(() => {
    if (!chosen || currentId) return;
    void backendClient
      .from<{ id: string; date: string; time: string | null }>('appointments')
      .select('id, date, time')
      .eq('patient_id', chosen.id)
      .order('date', { ascending: false })
      .then(({ data }) => {
        const rows = data ?? [];
        setAppointments(rows);
        setLinkedAppointment(rows.length === 1 ? rows[0].id : null);
      });
  }, [chosen, currentId]);

  const invoice = loaded?.invoice ?? null;
  const items = loaded?.items ?? [];
  const isDraft = invoice?.status === 'draft';
  const draftDiscountAmount =
    draftDiscountType === 'percent'
      ? (computeInvoiceTotals(
          items.map((i) => ({ qty: i.qty, unitPrice: i.unit_price })),
          0,
          0,
          0,
        ).subtotal *
          numberOr(draftDiscount, 0)) /
        100
      : numberOr(draftDiscount, 0);
  const draftTotals = computeInvoiceTotals(
    items.map((i) => ({ qty: i.qty, unitPrice: i.unit_price })),
    draftDiscountAmount,
    numberOr(gst.cgst, 0),
    numberOr(gst.sgst, 0),
  );
  const amounts = loaded
    ? issuedAmounts(loaded.invoice, loaded.items, loaded.discounts, loaded.payments)
    : null;
  const receipts = loaded ? numberReceipts(loaded.payments, loaded.invoice.created_at) : [];
  const remaining = amounts
    ? remainingAfterEach(
        amounts.due,
        receipts.map((r) => r.payment),
      )
    : [];
  const lastPayment = receipts.length ? receipts[receipts.length - 1].payment : null;
  const patient = invoice?.patients ?? null;

  const openPaymentPanel = useCallback(() => {
    setFullBalance(true);
    setPaymentAmount('');
    setPaymentOpen(true);
  }, []);

  useEffect(() => {
    if (!pendingPayment || !loaded || loaded.invoice.status === 'draft' || !amounts) return;
    if (amounts.balance > 0) {
      setPendingPayment(false);
      openPaymentPanel();
    }
  }, [pendingPayment, loaded, amounts, openPaymentPanel]);

  if (!open) return null;

  const saveLine = async (line: {
    description: string;
    qty: number;
    unit_price: number;
    sac_code: string | null;
    tooth_no: string | null;
    item_type: InvoiceItemType;
  }) => {
    if (!currentId) return;
    if (editingLine) {
      const { error } = await updateWithSchemaRetry(
        backendClient,
        'invoice_items',
        editingLine.id,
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
        invoice_id: currentId,
        ...line,
      });
      // A failed add keeps what was typed, so the line can be sent again.
      if (error) {
        showToast(`Could not add item: ${error.message}`, 'error');
        return;
      }
    }
    resetLineForm();
    await reload(currentId);
  };

  const submitLine = () =>
    saveLine({
      description: description.trim(),
      qty: numberOr(qty, 1) || 1,
      unit_price: numberOr(unitPrice, 0),
      sac_code: sacCode.trim() || null,
      tooth_no: tooth.trim() || null,
      item_type: editingLine ? (editingLine.item_type as InvoiceItemType) : lineType,
    });

  const finalise = async () => {
    if (!currentId || !loaded) return;
    if (items.length === 0) {
      showToast('Add at least one line item first.', 'error');
      return;
    }
    const { error } = await updateWithSchemaRetry(backendClient, 'invoices', currentId, {
      status: 'pending',
      treatment_description: items.map((i) => i.description).join(', '),
      total_amount: draftTotals.grandTotal,
      discount: draftTotals.discount,
      discount_type: draftTotals.discount > 0 ? draftDiscountType : null,
      cgst_percent: draftTotals.cgstPercent,
      sgst_percent: draftTotals.sgstPercent,
    });
    if (error) {
      showToast(`Could not finalize invoice: ${error.message}`, 'error');
      return;
    }
    showToast('Invoice finalized.', 'success');
    onSaved?.(currentId);
    await reload(currentId);
  };

  const print = async () => {
    if (!loaded || !amounts) return;
    const row = isDraft
      ? {
          ...loaded.invoice,
          total_amount: draftTotals.subtotal,
          discount: draftTotals.discount,
          cgst_percent: draftTotals.cgstPercent,
          sgst_percent: draftTotals.sgstPercent,
        }
      : { ...loaded.invoice, total_amount: amounts.gross };
    const outcome = await printLoadedInvoice(
      {
        ...row,
        treatment_description: items.map((i) => i.description).join(', '),
        paid_amount: amounts.paid,
      },
      items,
    );
    if (outcome === 'no-patient') showToast('Could not load patient details for the PDF.', 'error');
    if (outcome === 'blocked') showToast('Please allow popups for this site to print.', 'error');
  };

  const phoneDigits = () => (patient?.phone ?? '').replace(/\D/g, '');
  const invoiceDate = () =>
    invoice ? new Date(invoice.created_at).toLocaleDateString('en-GB') : '';

  const sendInvoice = async () => {
    if (!invoice || !amounts) return;
    const digits = phoneDigits();
    if (!digits) {
      showToast('No phone number on file for this patient.', 'error');
      return;
    }
    const name = patient?.name || 'there';
    const tail =
      amounts.balance > 0
        ? ` Balance due: ${formatRupees(amounts.balance)}.`
        : ' Paid in full — thank you!';
    const sent = await sendOrOpenChat(
      rootClinicId,
      'invoice_sent',
      digits,
      { patient_name: name, clinic_name: gst.clinicName || 'us', date: invoiceDate() },
      `Hi ${name}, here is your invoice ${invoice.invoice_number} for ${formatRupees(amounts.due)}.${tail}`,
    );
    showToast(
      sent
        ? 'Invoice sent via WhatsApp.'
        : 'WhatsApp opened — attach the downloaded PDF, then hit send.',
      'success',
    );
  };

  const sendReceipt = async (payment: InvoicePaymentRow, receiptNumber: string) => {
    if (!invoice) return;
    const digits = phoneDigits();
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
        clinic_name: gst.clinicName || 'us',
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

  const recordPayment = async () => {
    if (!currentId || !amounts) return;
    const typed = fullBalance ? amounts.balance : numberOr(paymentAmount, 0);
    const refusal = paymentRefusal(typed, amounts.balance);
    if (refusal) {
      showToast(refusal, 'error');
      return;
    }
    const amount = settledAmount(typed, amounts.balance);
    setSavingPayment(true);
    const { error } = await backendClient.rpc('record_invoice_payment', {
      p_invoice_id: currentId,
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
    setPaymentOpen(false);
    setPaymentNote('');
    showToast(`Payment recorded. ₹${amount} received.`, 'success');
    onSaved?.(currentId);
    await reload(currentId);
  };

  const removePayment = async () => {
    if (!currentId || !paymentToRemove) return;
    const { error } = await backendClient.rpc('remove_invoice_payment', {
      p_payment_id: paymentToRemove.id,
    });
    if (error) {
      showToast(`Could not remove payment: ${error.message}`, 'error');
      return;
    }
    setPaymentToRemove(null);
    showToast('Payment removed.', 'success');
    onSaved?.(currentId);
    await reload(currentId);
  };

  const deleteInvoice = async () => {
    if (!currentId) return;
    setDeleting(true);
    const { error } = await backendClient.from('invoices').delete().eq('id', currentId);
    setDeleting(false);
    if (error) {
      showToast(`Could not delete invoice: ${error.message}`, 'error');
      return;
    }
    setDeleteOpen(false);
    showToast('Invoice deleted.', 'success');
    onSaved?.();
    onClose();
  };

  const saveExtraDiscount = async () => {
    if (!currentId || !discountForm) return;
    const value = numberOr(extraValue, 0);
    if (!(value > 0)) return;
    const fields = {
      ...discountValueColumns(value),
      discount_type: extraType,
      reason: extraReason.trim() || null,
    };
    setSavingDiscount(true);
    const { error } = discountForm.id
      ? await updateInvoiceDiscount(backendClient, discountForm.id, fields)
      : await insertInvoiceDiscount(backendClient, { invoice_id: currentId, ...fields });
    setSavingDiscount(false);
    if (error) {
      showToast(
        `${discountForm.id ? 'Could not update discount: ' : 'Could not add discount: '}${error.message}`,
        'error',
      );
      return;
    }
    setDiscountForm(null);
    setExtraValue('');
    setExtraReason('');
    await reload(currentId);
  };

  const removeDiscount = async (id: string) => {
    if (!currentId || !(await confirm('Remove this discount?'))) return;
    await backendClient.from('invoice_discounts').delete().eq('id', id);
    await reload(currentId);
  };

  const quickTreatments = QUICK_TREATMENTS.flatMap((name) => {
    const found = procedures.find((p) => p.name?.toLowerCase() === name.toLowerCase());
    return found ? [found] : [];
  });

  const status = invoice ? editorStatusLabel(invoice.status, loaded!.payments.length) : null;
  const paidOn = lastPayment?.paid_at?.slice(0, 10);

  const header = (
    <div className="flex flex-wrap items-center justify-between gap-2 border-b border-slate-200 px-5 py-3 dark:border-slate-700">
      {loaded ? (
        <div className="flex gap-2" role="tablist">
          {(['invoice', 'payments'] as const).map((key) => (
            <button
              key={key}
              role="tab"
              aria-selected={tab === key}
              className={tab === key ? primary : button}
              onClick={() => setTab(key)}
            >
              {key === 'invoice' ? 'Invoice' : 'Part Payments'}
            </button>
          ))}
        </div>
      ) : (
        <h2 className="text-lg font-semibold">New Invoice</h2>
      )}
      <div className="flex gap-2">
        {loaded && !isDraft && (
          <>
            <button className={button} onClick={print}>
              Print
            </button>
            <button className={button} onClick={print}>
              Download
            </button>
          </>
        )}
        <button aria-label="Close" className={button} onClick={onClose}>
          <X className="h-4 w-4" />
        </button>
      </div>
    </div>
  );

  const creationForm = (
    <div className="space-y-4 p-5">
      <h3 className="text-lg font-semibold">Create Invoice</h3>
      <label className="block text-sm font-medium">Patient</label>
      {chosen ? (
        <div className="flex items-center justify-between rounded-lg border p-3 dark:border-slate-700">
          <div>
            <div className="font-medium">{chosen.name}</div>
            <div className="text-sm text-slate-500">{chosen.phone}</div>
          </div>
          <button className={button} onClick={() => setChosen(null)}>
            Change
          </button>
        </div>
      ) : (
        <div>
          <input
            className={`${input} w-full`}
            placeholder="Search by name or phone..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <ul className="mt-2 divide-y rounded-lg border dark:divide-slate-700 dark:border-slate-700">
            {results.map((row) => (
              <li key={row.id}>
                <button
                  className="w-full px-3 py-2 text-left text-sm hover:bg-slate-50 dark:hover:bg-slate-800"
                  onClick={() => {
                    setChosen(row);
                    setResults([]);
                  }}
                >
                  {row.name} <span className="text-slate-500">{row.phone}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {chosen && appointments.length > 1 && (
        <label className="block text-sm">
          Link to Visit (Appointment)
          <select
            className={`${input} mt-1 w-full`}
            value={linkedAppointment ?? ''}
            onChange={(e) => setLinkedAppointment(e.target.value || null)}
          >
            <option value="">No specific visit</option>
            {appointments.map((a, index) => (
              <option key={a.id} value={a.id}>
                {`Visit #${appointments.length - index} — ${a.date.split('-').reverse().join('/')}${a.time ? ` at ${a.time.slice(0, 5)}` : ''}`}
              </option>
            ))}
          </select>
        </label>
      )}
      {can('finance', 'write') && (
        <button
          className={primary}
          disabled={!chosen || creating}
          onClick={() => chosen && createDraft(chosen, linkedAppointment)}
        >
          {creating ? 'Creating...' : 'Create Draft Invoice'}
        </button>
      )}
    </div>
  );

  const linesTable = (
    <div className="overflow-x-auto">
      <table className="w-full text-sm">
        <thead>
          <tr className="text-left text-slate-500">
            <th>#</th>
            <th>Description</th>
            <th>Tooth/Area</th>
            <th>Qty</th>
            <th>Unit Price</th>
            <th>Total</th>
            {isDraft && <th>Actions</th>}
          </tr>
        </thead>
        <tbody>
          {items.map((item, index) => (
            <tr key={item.id} className="border-t dark:border-slate-700">
              <td>{String(index + 1).padStart(2, '0')}</td>
              <td>{item.description}</td>
              <td>{item.tooth_no || '—'}</td>
              <td>{String(item.qty ?? '')}</td>
              <td>{formatRupees(item.unit_price)}</td>
              <td>{formatRupees(lineTotal({ qty: item.qty, unitPrice: item.unit_price }))}</td>
              {isDraft && (
                <td className="space-x-1 whitespace-nowrap">
                  {can('finance', 'edit') && (
                    <button
                      className="text-violet-600"
                      onClick={() => {
                        setEditingLine(item);
                        setDescription(item.description);
                        setQty(String(item.qty ?? 1));
                        setUnitPrice(String(item.unit_price ?? ''));
                        setSacCode(item.sac_code ?? '');
                        setTooth(item.tooth_no ?? '');
                      }}
                    >
                      Edit
                    </button>
                  )}
                  {can('finance', 'delete') && (
                    <button className="text-rose-600" onClick={() => setLineToRemove(item)}>
                      Remove
                    </button>
                  )}
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      {items.length === 0 && (
        <p className="py-3 text-sm text-slate-500">
          No line items yet. {isDraft && 'Add the first one above.'}
        </p>
      )}
    </div>
  );

  // Treatments and medications typed into a new line are offered from their catalogues.
  const suggesting = !editingLine && lineType !== 'custom';
  const wanted = description.trim().toLowerCase();
  const suggestions: { name: string; detail: string; pick(): void }[] = !suggesting
    ? []
    : lineType === 'treatment'
      ? procedures
          .filter((p) => (p.name ?? '').toLowerCase().includes(wanted))
          .map((p) => ({
            name: p.name,
            detail: formatRupees(p.price),
            pick: () => {
              setDescription(p.name);
              setUnitPrice(String(numberOr(String(p.price ?? ''), 0)));
              setSacCode(sacCodeFor('treatment') ?? '');
            },
          }))
      : medications
          .filter((m) => (m.name ?? '').toLowerCase().includes(wanted))
          .map((m) => ({
            name: m.name,
            detail: [m.dosage, m.duration].filter(Boolean).join(' · '),
            pick: () => {
              setDescription([m.name, m.dosage, m.duration].filter(Boolean).join(' — '));
              setUnitPrice('0');
              setSacCode(sacCodeFor('medication') ?? '');
            },
          }));
  const pickSuggestion = (entry: { pick(): void }) => {
    entry.pick();
    setSuggestionsOpen(false);
  };

  const lineForm = can('finance', 'write') && (
    <div className="space-y-3 rounded-xl border p-4 dark:border-slate-700">
      <div className="flex items-center justify-between">
        <h4 className="font-semibold">{editingLine ? 'Edit line' : 'Add line'}</h4>
        {editingLine && (
          <button className={button} onClick={resetLineForm}>
            Cancel
          </button>
        )}
      </div>
      {!editingLine && (
        <div className="flex flex-wrap gap-2">
          {LINE_TYPES.map((type) => (
            <button
              key={type}
              className={`${lineType === type ? primary : button} capitalize`}
              onClick={() => {
                setLineType(type);
                setDescription('');
                setUnitPrice('');
                setSacCode('');
                setSuggestionsOpen(false);
              }}
            >
              {type}
            </button>
          ))}
        </div>
      )}
      {!editingLine && lineType !== 'custom' && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span>Quick:</span>
          {lineType === 'treatment'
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
            placeholder={lineType === 'custom' ? 'Description' : `Search ${lineType}s...`}
            aria-label="Description"
            value={description}
            onChange={(e) => {
              setDescription(e.target.value);
              setSuggestionsOpen(suggesting && e.target.value.trim() !== '');
            }}
            onFocus={() => setSuggestionsOpen(suggesting && description.trim() !== '')}
            onBlur={() => window.setTimeout(() => setSuggestionsOpen(false), 150)}
          />
          {suggestionsOpen && suggesting && description.trim() !== '' && (
            <ul
              role="listbox"
              aria-label={`Matching ${lineType}s`}
              className="absolute z-10 mt-1 max-h-60 w-full overflow-y-auto rounded-lg border border-slate-200 bg-white text-sm shadow-lg dark:border-slate-700 dark:bg-slate-800"
            >
              {catalogLoading ? (
                <li className="px-3 py-2 text-slate-500">Loading...</li>
              ) : suggestions.length === 0 ? (
                <li className="px-3 py-2 text-slate-500">
                  {lineType === 'treatment' ? 'No treatments found' : 'No medications found'}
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
                    <span className="text-slate-500">{entry.detail}</span>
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
          value={tooth}
          onChange={(e) => setTooth(e.target.value)}
        />
        <input
          className={input}
          type="number"
          min={1}
          aria-label="Quantity"
          value={qty}
          onChange={(e) => setQty(e.target.value)}
        />
        <input
          className={input}
          type="number"
          aria-label="Unit price"
          placeholder="0.00"
          value={unitPrice}
          onChange={(e) => setUnitPrice(e.target.value)}
        />
        <div className="text-sm">
          Line total{' '}
          <strong>
            {formatRupees(lineTotal({ qty: numberOr(qty, 0), unitPrice: numberOr(unitPrice, 0) }))}
          </strong>
        </div>
      </div>
      <button className={primary} disabled={!description.trim()} onClick={submitLine}>
        {editingLine ? 'Update item' : '+ Add item'}
      </button>
    </div>
  );

  const draftSummary = (
    <div className="ml-auto w-full max-w-xs space-y-1 text-sm">
      <Row label="Subtotal" value={formatRupees(draftTotals.subtotal)} />
      <div className="flex justify-between">
        <span>Discount</span>
        <button
          className="text-violet-600"
          onClick={() => {
            setDraftDiscount('');
            setDraftDiscountType('fixed');
            setDiscountEditorOpen(true);
          }}
        >
          -{formatRupees(draftTotals.discount)}
        </button>
      </div>
      {discountEditorOpen && (
        <div className="flex gap-1">
          {(['percent', 'fixed'] as const).map((type) => (
            <button
              key={type}
              className={draftDiscountType === type ? primary : button}
              onClick={() => setDraftDiscountType(type)}
            >
              {type === 'percent' ? '%' : '₹'}
            </button>
          ))}
          <input
            autoFocus
            aria-label="Discount"
            className={`${input} w-24`}
            type="number"
            value={draftDiscount}
            onChange={(e) => setDraftDiscount(e.target.value)}
          />
          <button className={button} onClick={() => setDiscountEditorOpen(false)}>
            Apply
          </button>
        </div>
      )}
      {gst.applies && (
        <div className="flex justify-between">
          <span>GST</span>
          <button className="text-violet-600" onClick={() => setGstEditorOpen(true)}>
            {formatRupees(draftTotals.cgstAmount + draftTotals.sgstAmount)} (
            {draftTotals.cgstPercent + draftTotals.sgstPercent}%)
          </button>
        </div>
      )}
      {gstEditorOpen && (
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
          <button aria-label="Close GST" className={button} onClick={() => setGstEditorOpen(false)}>
            <X className="h-3 w-3" />
          </button>
        </div>
      )}
      <Row label="Total amount" value={formatRupees(draftTotals.grandTotal)} strong />
    </div>
  );

  const issuedSummary = amounts && (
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

  const extraDiscounts = loaded && (
    <div className="space-y-2">
      {!discountForm && can('finance', 'write') && (
        <button
          className={button}
          onClick={() => {
            setDiscountForm({ id: null });
            setExtraValue('');
            setExtraReason('');
          }}
        >
          + Add discount
        </button>
      )}
      {discountForm && (
        <div className="flex flex-wrap gap-2">
          {(['percent', 'fixed'] as const).map((type) => (
            <button
              key={type}
              className={extraType === type ? primary : button}
              onClick={() => setExtraType(type)}
            >
              {type === 'percent' ? '%' : '₹'}
            </button>
          ))}
          <input
            className={`${input} w-28`}
            type="number"
            placeholder="Amount"
            value={extraValue}
            onChange={(e) => setExtraValue(e.target.value)}
          />
          <input
            className={`${input} flex-1`}
            placeholder="Reason e.g. Goodwill, long-standing patient"
            value={extraReason}
            onChange={(e) => setExtraReason(e.target.value)}
          />
          <button className={primary} disabled={savingDiscount} onClick={saveExtraDiscount}>
            {discountForm.id ? 'Update discount' : 'Apply discount'}
          </button>
          <button className={button} onClick={() => setDiscountForm(null)}>
            Cancel
          </button>
        </div>
      )}
      <ul className="text-sm">
        {loaded.discounts.map((row) => (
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
                className="text-violet-600"
                onClick={() => {
                  setDiscountForm({ id: row.id });
                  setExtraType(discountType(row));
                  setExtraValue(String(discountValue(row)));
                  setExtraReason(row.reason ?? '');
                }}
              >
                Edit
              </button>
            )}
            {can('finance', 'delete') && (
              <button className="text-rose-600" onClick={() => removeDiscount(row.id)}>
                Remove
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>
  );

  const invoiceTab = loaded && amounts && invoice && status && (
    <div className="space-y-5 p-5">
      <div>
        <h3 className="text-xl font-semibold">
          Invoice #{invoice.invoice_number}{' '}
          <span className="ml-2 align-middle">
            <StatusBadge {...status} />
          </span>
        </h3>
        <p className="text-sm text-slate-500">Created on {createdOn(invoice.created_at)}</p>
      </div>
      <div className="grid grid-cols-2 gap-3">
        <Card
          title="Last payment"
          value={lastPayment ? formatRupees(lastPayment.amount) : 'None yet'}
          note={paidOn ? lastPaymentDays(paidOn, clinicToday()) : 'Nothing collected'}
        />
        {isDraft ? (
          <Card
            title="Draft total"
            value={formatRupees(draftTotals.grandTotal)}
            note="Raised today"
          />
        ) : (
          <Card
            title="Balance due"
            value={formatRupees(amounts.balance)}
            note={amounts.balance > 0 ? 'Outstanding' : 'Settled'}
            alert={amounts.balance > 0}
          />
        )}
      </div>
      <div className="grid gap-3 sm:grid-cols-3">
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500">Bill To</h4>
          <div className="font-medium">
            {(patient?.name ?? '').charAt(0).toUpperCase()} {patient?.name}
          </div>
          <div className="text-sm text-slate-500">{patient?.phone}</div>
        </div>
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500">Payment Method</h4>
          <div className="text-sm">
            {lastPayment?.payment_method ?? 'Set when the first payment is recorded.'}
          </div>
        </div>
        <div>
          <h4 className="text-xs font-semibold uppercase text-slate-500">Payment Summary</h4>
          {isDraft ? (
            <p className="text-sm">Nothing owed yet. Issue the invoice to collect against it.</p>
          ) : (
            <div className="space-y-1 text-sm">
              <div className="flex items-center gap-3">
                <PaymentRing paidShare={amounts.paidShare} />
                <div>
                  <div>
                    Paid {amounts.paidShare}% · {formatRupees(amounts.paid)}
                  </div>
                  <div>
                    Balance {100 - amounts.paidShare}% · {formatRupees(amounts.balance)}
                  </div>
                </div>
              </div>
              {amounts.balance > 0 && can('finance', 'write') && (
                <button className={primary} onClick={openPaymentPanel}>
                  + Record payment
                </button>
              )}
              <button className={button} onClick={sendInvoice}>
                Send bill again
              </button>
            </div>
          )}
        </div>
      </div>
      <h4 className="font-semibold">
        Procedure {items.length} item{items.length === 1 ? '' : 's'}
      </h4>
      {isDraft && lineForm}
      {linesTable}
      {!isDraft && extraDiscounts}
      {isDraft ? draftSummary : issuedSummary}
      {!isDraft && amounts.balance > 0 && (
        <div className="rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-900/30 dark:text-amber-100">
          <strong>This invoice is unpaid</strong> {formatRupees(amounts.balance)} still to collect.
          Record the remaining payment to settle it.
        </div>
      )}
    </div>
  );

  const paymentsTab = loaded && amounts && invoice && status && (
    <div className="space-y-4 p-5">
      <h3 className="text-xl font-semibold">
        Invoice #{invoice.invoice_number} <StatusBadge {...status} />
        {lastPayment?.payment_method && (
          <span className="text-sm"> via {lastPayment.payment_method}</span>
        )}
      </h3>
      <p className="text-sm text-slate-500">Created on {createdOn(invoice.created_at)}</p>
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
              <tr className="text-left text-slate-500">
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
                    <td>
                      {payment.paid_at &&
                        `${new Date(payment.paid_at).toLocaleDateString('en-GB', { day: '2-digit', month: 'short', year: 'numeric' })} ${new Date(payment.paid_at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' })}`}
                    </td>
                    <td>
                      {formatRupees(payment.amount)}
                      {left > 0 && (
                        <div className="text-xs text-slate-500">{formatRupees(left)} left</div>
                      )}
                    </td>
                    <td>{payment.payment_method || 'Cash'}</td>
                    <td>{payment.note || '—'}</td>
                    <td className="space-x-1 whitespace-nowrap">
                      <button
                        className="text-violet-600"
                        onClick={() => sendReceipt(payment, receiptNumber)}
                      >
                        Send on WhatsApp
                      </button>
                      <button className="text-violet-600" onClick={print}>
                        Download
                      </button>
                      {can('finance', 'delete') && (
                        <button
                          className="text-rose-600"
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
  );

  const payingAmount = fullBalance ? (amounts?.balance ?? 0) : numberOr(paymentAmount, 0);
  const paymentPanel = paymentOpen && amounts && invoice && (
    <div
      role="dialog"
      aria-label="Record payment"
      className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 p-4"
    >
      <div className="w-full max-w-md space-y-3 rounded-2xl bg-white p-5 shadow-xl dark:bg-slate-900">
        <div className="flex items-start justify-between">
          <div>
            <h3 className="text-lg font-semibold">Record payment</h3>
            <p className="text-sm text-slate-500">{invoice.invoice_number}</p>
          </div>
          <button
            aria-label="Close payment"
            className={button}
            onClick={() => setPaymentOpen(false)}
          >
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
          <button className={button} onClick={() => setPaymentOpen(false)}>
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
        {!paymentDate && <p className="text-sm text-rose-600">Choose the payment date.</p>}
      </div>
    </div>
  );

  const footer = loaded && amounts && (
    <div className="flex flex-wrap justify-end gap-2 border-t border-slate-200 px-5 py-3 dark:border-slate-700">
      {can('finance', 'delete') && (
        <button className={`${button} text-rose-600`} onClick={() => setDeleteOpen(true)}>
          Delete invoice
        </button>
      )}
      {isDraft ? (
        <>
          {can('finance', 'edit') && (
            <button className={primary} onClick={finalise}>
              Generate final invoice
            </button>
          )}
          <button className={button} onClick={print}>
            Preview PDF
          </button>
        </>
      ) : (
        <>
          {amounts.balance > 0 ? (
            can('finance', 'write') && (
              <button className={primary} onClick={openPaymentPanel}>
                Mark as paid
              </button>
            )
          ) : (
            <span className="self-center text-sm text-emerald-600">Paid in full</span>
          )}
          <button className={button} onClick={print}>
            Download PDF
          </button>
          <button className={button} onClick={sendInvoice}>
            Send invoice
          </button>
        </>
      )}
    </div>
  );

  let body;
  if (!currentId && initialPatient && !draftFailed)
    body = <p className="p-5">Creating invoice...</p>;
  else if (currentId && (loading || !loaded)) body = <p className="p-5">Loading...</p>;
  else if (loaded) body = tab === 'invoice' ? invoiceTab : paymentsTab;
  else body = creationForm;

  return createPortal(
    <div className="fixed inset-0 z-[60]">
      <div className="absolute inset-0 bg-black/50" />
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Invoice"
        className="absolute inset-y-0 right-0 flex w-full max-w-3xl flex-col bg-white text-slate-900 shadow-2xl dark:bg-slate-900 dark:text-slate-100"
      >
        {header}
        <div className="flex-1 overflow-y-auto">{body}</div>
        {footer}
      </div>
      {paymentPanel}
      {lineToRemove && (
        <div
          role="dialog"
          aria-label="Remove this item?"
          className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 p-4"
        >
          <div className="max-w-sm space-y-3 rounded-2xl bg-white p-5 dark:bg-slate-900">
            <h3 className="font-semibold">Remove this item?</h3>
            <p className="text-sm">
              {lineToRemove.description} comes off this bill and the total drops by{' '}
              {formatRupees(
                lineTotal({ qty: lineToRemove.qty, unitPrice: lineToRemove.unit_price }),
              )}
              .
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
      )}
      <GuardedDeleteDialog
        open={paymentToRemove !== null}
        title="Remove this payment record? This cannot be undone."
        securityRow={securityRow}
        onCancel={() => setPaymentToRemove(null)}
        onConfirmed={removePayment}
      />
      <GuardedDeleteDialog
        open={deleteOpen}
        title="Delete this invoice?"
        description="This bill and any payments recorded against it are removed permanently. This cannot be undone."
        confirmLabel={deleting ? 'Deleting...' : 'Delete invoice'}
        securityRow={securityRow}
        onCancel={() => setDeleteOpen(false)}
        onConfirmed={deleteInvoice}
      />
    </div>,
    document.body,
  );
}

function Row({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={`flex justify-between ${strong ? 'font-semibold' : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

function Card({
  title,
  value,
  note,
  alert,
}: {
  title: string;
  value: string;
  note?: string;
  alert?: boolean;
}) {
  return (
    <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
      <div className="text-xs text-slate-500">{title}</div>
      <div className={`font-semibold ${alert ? 'text-rose-600' : ''}`}>{value}</div>
      {note && <div className="text-xs text-slate-500">{note}</div>}
    </div>
  );
}
