import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { readData } from '../foundation/backend/useRead';
import { X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { backendClient } from '../foundation/backend/backendClient';
import { updateWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { GuardedDeleteDialog } from '../foundation/security/GuardedDeleteDialog';
import { useToast } from '../foundation/ui/ToastProvider';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useClinicSettingsRead } from '../foundation/security/useClinicSettingsRead';
import { formatRupees } from './formatRupees';
import { issuedAmounts } from './invoiceAmounts';
import { InvoiceCreationForm } from './InvoiceCreationForm';
import {
  draftTotalsFor,
  InvoiceDraftView,
  RemoveLineDialog,
  useDraftEditing,
} from './InvoiceDraftView';
import { printLoadedInvoice, sendOrOpenChat } from './invoiceEditorData';
import { button, primary } from './invoiceEditorUi';
import { InvoiceIssuedView, useDiscountForm } from './InvoiceIssuedView';
import { insertNumberedInvoice, invoiceCreationMessage } from './invoiceNumbers';
import { InvoiceOverview } from './InvoiceOverview';
import { InvoicePaymentPanel, usePaymentChoices } from './InvoicePaymentPanel';
import { InvoicePaymentsTab } from './InvoicePaymentsTab';
import { numberReceipts } from './receiptNumbers';
import { editorStatusLabel } from './statusLabels';
import {
  useClinicGst,
  useInvoiceCatalogue,
  useLoadedInvoice,
  type GstSettings,
  type InvoicePatient,
} from './useInvoiceEditorData';

/** What the draft shows while the clinic's rates are not read: no GST, and no finalising. */
const NO_GST: GstSettings = { applies: false, cgst: '0', sgst: '0', clinicName: '' };
import { SectionLoader } from '../foundation/ui/Spinner';

export type { InvoicePatient } from './useInvoiceEditorData';

export interface InvoiceEditorProps {
  open: boolean;
  onClose(): void;
  onSaved?(invoiceId?: string): void;
  invoiceId?: string | null;
  initialPatient?: InvoicePatient | null;
  openPayment?: boolean;
  casePaperId?: string | null;
}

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
  const { can } = usePermissions();
  const { rootClinicId } = useCurrentClinic();
  const security = useClinicSettingsRead();
  const gstRead = useClinicGst(open);
  const gst = readData(gstRead) ?? NO_GST;
  const setGst = (next: GstSettings) => gstRead.update(() => next);
  const [currentId, setCurrentId] = useState<string | null>(null);
  const { loaded, loading, failed, reload, clear } = useLoadedInvoice();
  // Only a draft takes new lines from the price lists.
  const catalogue = useInvoiceCatalogue(open && loaded?.invoice.status === 'draft', currentId);
  const draft = useDraftEditing();
  const discountForm = useDiscountForm();
  const paymentChoices = usePaymentChoices();
  const [tab, setTab] = useState<'invoice' | 'payments'>('invoice');
  const [pendingPayment, setPendingPayment] = useState(false);
  // One draft per opening and patient: a host that hands a fresh patient object on each
  // render must not create a second invoice.
  const draftedFor = useRef<string | null>(null);
  const [chosen, setChosen] = useState<InvoicePatient | null>(null);
  const [creating, setCreating] = useState(false);
  // A draft that could not be made falls back to the creation form, patient chosen, to retry.
  const [draftFailed, setDraftFailed] = useState(false);
  const [paymentOpen, setPaymentOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const { reset: resetDraft } = draft;
  const { setDiscountForm } = discountForm;
  useEffect(() => {
    if (open) return;
    draftedFor.current = null;
    setDraftFailed(false);
    setCurrentId(null);
    clear();
    setChosen(null);
    resetDraft();
    setDiscountForm(null);
    setPaymentOpen(false);
    setPendingPayment(false);
    setTab('invoice');
    // Only the closing matters here; the resets are the same functions on every render.
  }, [open]);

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

  const invoice = loaded?.invoice ?? null;
  const items = loaded?.items ?? [];
  const isDraft = invoice?.status === 'draft';
  const draftTotals = draftTotalsFor(items, draft, gst);
  const draftDiscountType = draft.draftDiscountType;
  const amounts = loaded
    ? issuedAmounts(loaded.invoice, loaded.items, loaded.discounts, loaded.payments)
    : null;
  const receipts = loaded ? numberReceipts(loaded.payments, loaded.invoice.created_at) : [];
  const lastPayment = receipts.length ? receipts[receipts.length - 1].payment : null;
  const patient = invoice?.patients ?? null;

  const openPaymentPanel = useCallback(() => setPaymentOpen(true), []);

  useEffect(() => {
    if (!pendingPayment || !loaded || loaded.invoice.status === 'draft' || !amounts) return;
    if (amounts.balance > 0) {
      setPendingPayment(false);
      openPaymentPanel();
    }
  }, [pendingPayment, loaded, amounts, openPaymentPanel]);

  useEscapeToClose(onClose, open);

  if (!open) return null;

  // A discount granted or removed moves what the invoice owes: whoever shows it reads again.
  const afterDiscountChange = async (id: string) => {
    onSaved?.(id);
    await reload(id);
  };

  const afterPaymentChange = async () => {
    if (!currentId) return;
    onSaved?.(currentId);
    await reload(currentId);
  };

  const finalise = async () => {
    if (!currentId || !loaded) return;
    if (gstRead.status !== 'data') {
      showToast("Could not finalize invoice: the clinic's GST rates are not read yet.", 'error');
      return;
    }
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

  const invoiceDate = () =>
    invoice ? new Date(invoice.created_at).toLocaleDateString('en-GB') : '';

  const sendInvoice = async () => {
    if (!invoice || !amounts) return;
    const digits = (patient?.phone ?? '').replace(/\D/g, '');
    if (!digits) {
      showToast('No phone number on file for this patient.', 'error');
      return;
    }
    // The message names the clinic: it waits for the clinic's row rather than say "us".
    if (gstRead.status !== 'data') {
      showToast("The clinic's name is not read yet.", 'error');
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

  const status = invoice ? editorStatusLabel(invoice.status, loaded!.payments.length) : null;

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

  const invoiceTab = loaded && amounts && invoice && status && currentId && (
    <div className="space-y-5 p-5">
      <InvoiceOverview
        invoice={invoice}
        items={items}
        amounts={amounts}
        status={status}
        lastPayment={lastPayment}
        draftTotal={isDraft ? draftTotals.grandTotal : null}
        onRecordPayment={openPaymentPanel}
        onSendInvoice={sendInvoice}
      />
      {gstRead.status === 'failed' && (
        <ReadFailed
          message={
            isDraft ? "Could not load the clinic's GST rates." : "Could not load the clinic's name."
          }
          onRetry={gstRead.retry}
        />
      )}
      {isDraft && catalogue.catalogFailed && (
        <ReadFailed
          message="Could not load the treatment and medication price lists."
          onRetry={catalogue.retryCatalog}
        />
      )}
      {isDraft ? (
        <InvoiceDraftView
          invoiceId={currentId}
          items={items}
          draft={draft}
          gst={gst}
          onGstChange={setGst}
          catalogue={catalogue}
          reload={reload}
        />
      ) : (
        <InvoiceIssuedView
          invoiceId={currentId}
          items={items}
          discounts={loaded.discounts}
          amounts={amounts}
          form={discountForm}
          reload={afterDiscountChange}
        />
      )}
    </div>
  );

  const paymentsTab = loaded && amounts && invoice && status && (
    <InvoicePaymentsTab
      invoice={invoice}
      amounts={amounts}
      status={status}
      receipts={receipts}
      clinicName={gst.clinicName}
      security={security}
      onPrint={print}
      onRemoved={afterPaymentChange}
    />
  );

  const footer = loaded && amounts && (
    <div className="flex flex-wrap justify-end gap-2 border-t border-slate-200 px-5 py-3 dark:border-slate-700">
      {can('finance', 'delete') && (
        <button
          className={`${button} text-rose-600 dark:text-rose-400`}
          onClick={() => setDeleteOpen(true)}
        >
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
            <span className="self-center text-sm text-emerald-700 dark:text-emerald-400">
              Paid in full
            </span>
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

  // A failed read says so above whatever copy was read before (none on opening).
  const failure = currentId && failed && (
    <div className="px-5 pt-5">
      <ReadFailed message="Could not load this invoice." onRetry={() => void reload(currentId)} />
    </div>
  );
  let body;
  if (!currentId && initialPatient && !draftFailed)
    body = <p className="p-5">Creating invoice...</p>;
  else if (currentId && failed && !loaded) body = null;
  else if (currentId && (loading || !loaded))
    body = (
      <SectionLoader size="line" className="p-5">
        Loading...
      </SectionLoader>
    );
  else if (loaded) body = tab === 'invoice' ? invoiceTab : paymentsTab;
  else
    body = (
      <InvoiceCreationForm
        chosen={chosen}
        onChoose={setChosen}
        creating={creating}
        onCreate={(patient, appointmentId) => void createDraft(patient, appointmentId)}
      />
    );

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
        <div className="flex-1 overflow-y-auto">
          {failure}
          {body}
        </div>
        {footer}
      </div>
      {currentId && amounts && invoice && (
        <InvoicePaymentPanel
          open={paymentOpen}
          invoiceId={currentId}
          invoiceNumber={invoice.invoice_number}
          amounts={amounts}
          choices={paymentChoices}
          onClose={() => setPaymentOpen(false)}
          onRecorded={afterPaymentChange}
        />
      )}
      <RemoveLineDialog invoiceId={currentId} draft={draft} reload={reload} />
      <GuardedDeleteDialog
        open={deleteOpen}
        title="Delete this invoice?"
        description="This bill and any payments recorded against it are removed permanently. This cannot be undone."
        confirmLabel={deleting ? 'Deleting...' : 'Delete invoice'}
        security={security}
        onCancel={() => setDeleteOpen(false)}
        onConfirmed={deleteInvoice}
      />
    </div>,
    document.body,
  );
}
