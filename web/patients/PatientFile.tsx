import { useCallback, useEffect, useRef, useState } from 'react';
import { InvoiceEditor } from '../billing/InvoiceEditor';
import { PrescriptionDialog } from '../clinical/PrescriptionDialog';
import type { StoredPrescription } from '../clinical/prescriptionRows';
import { printHtml } from '../documents/printFrame';
import { whatsappChatUrl } from '../foundation/layout/links';
import { sendNotification } from '../foundation/notifications/sendNotification';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { GuardedDeleteDialog } from '../foundation/security/GuardedDeleteDialog';
import type { ClinicSettingsRead } from '../foundation/security/useClinicSettingsRead';
import type { Navigate } from '../foundation/shell/pageProps';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
import type { Dentition } from '../clinical/toothIdentity';
import { BillingTab, type BillingChoices } from './BillingTab';
import { CasePapersTab } from './CasePapersTab';
import { DocumentsTab } from './DocumentsTab';
import { ImagingTab } from './ImagingTab';
import { InvoicePicker } from './InvoicePicker';
import { SendSheet, type SendKind } from './SendSheet';
import { registrationInstant, type PatientRow } from './patientRecords';
import { PatientProfile, type ProfileTab, type WhatsAppEntry } from './PatientProfile';
import { patientFileHtml } from './patientFile';
import {
  balanceText,
  billMessage,
  createAndSendConsentLink,
  deliverMessage,
  greeting,
  prescriptionMessage,
  reminderMessage,
  reviewFailure,
  reviewMessage,
  type ClinicValues,
  type Delivery,
  type Message,
} from './patientMessages';
import { deleteCasePaperRow } from './profileData';
import { useConfirmedDeletion } from './useConfirmedDeletion';
import { downloadConsentForm, downloadInvoice, downloadPrescription } from './profileDownloads';
import {
  documentEntries,
  type DocumentEntry,
  type DocumentsFilter,
  type ImagingCategory,
  type ImagingFilter,
  type ImagingRow,
} from './profileFiles';
import {
  deleteInvoiceRow,
  insertConsentLink,
  loadConsentTemplates,
  readPatientFileSources,
  removeFileRow,
  uploadPatientFile,
  type ConsentTemplateChoice,
} from './profileFileData';
import {
  billingTotals,
  latestCasePaper,
  nextBooking,
  paymentRoute,
  type ProfileCasePaper,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';
import { ProfileOverview } from './ProfileOverview';
import { useProfileAppointments } from './useProfileAppointments';
import { ErrorBoundary } from '../foundation/ui/ErrorBoundary';
import { BUTTON } from './profileUi';
import type { ProfileFailed, ProfileLists, ProfileLoading } from './useProfileLists';
import { VisitsTab, type VisitsChoices } from './VisitsTab';

/** The view choices of the file that stay as they are across tabs and patients. */
export interface FileChoices {
  visits: VisitsChoices;
  billing: BillingChoices;
  imagingFilter: ImagingFilter;
  documentsFilter: DocumentsFilter;
  uploadCategory: ImagingCategory;
}

export const START_FILE_CHOICES: FileChoices = {
  visits: { search: '', order: 'newest' },
  billing: { search: '', status: 'all', order: 'newest' },
  imagingFilter: 'all',
  documentsFilter: 'all',
  uploadCategory: 'IOPA',
};

export interface PatientFileProps {
  patient: PatientRow;
  /** The shown patient number without "#". */
  patientNumber: string;
  /** Counts each opening of the profile: a new one clears the upload note and errors. */
  openCount: number;
  tab: ProfileTab;
  dentition: Dentition;
  onDentitionChange(dentition: Dentition): void;
  narrow: boolean;
  now: Date;
  lists: ProfileLists;
  loading: ProfileLoading;
  failed: ProfileFailed;
  reload(list?: keyof ProfileLists): void;
  security: ClinicSettingsRead;
  clinicId: string | null;
  clinicValues: ClinicValues;
  choices: FileChoices;
  onChoicesChange(change: Partial<FileChoices>): void;
  /** Opens the tab and reads the six lists again. */
  onShowTab(tab: ProfileTab): void;
  /** Changes the tab and nothing else. */
  onSwitchTab(tab: ProfileTab): void;
  onOpenCase(casePaperId: string | null, visitNumber: number): void;
  onBack(): void;
  onCall(): void;
  onEdit: (() => void) | null;
  onDelete: (() => void) | null;
  onNavigate: Navigate;
  onBook(): void;
}

interface EditorState {
  invoiceId: string | null;
  openPayment: boolean;
}

function openChat(phone: string, text: string) {
  window.open(whatsappChatUrl(phone, text), '_blank', 'noopener');
}

/** The accent of the page's own secondary colour, as the style sheet holds it now. */
function pageAccent(): string {
  return getComputedStyle(document.documentElement).getPropertyValue('--color-secondary-600');
}

// The lists each tab draws from: a tab with one that could not be read says so rather than
// drawing it empty (an unread list of invoices is not "nothing owed").
const TAB_LISTS: Record<ProfileTab, (keyof ProfileLists)[]> = {
  overview: ['casePapers', 'invoices', 'prescriptions'],
  cases: ['casePapers'],
  visits: ['casePapers'],
  billing: ['invoices'],
  imaging: ['imaging'],
  documents: ['documents', 'prescriptions', 'invoices', 'consentLinks'],
};

const LIST_NAMES: Record<keyof ProfileLists, string> = {
  casePapers: 'visits',
  invoices: 'invoices',
  prescriptions: 'prescriptions',
  imaging: 'images',
  documents: 'documents',
  consentLinks: 'consent forms',
};

function UnreadLists({ lists, onRetry }: { lists: (keyof ProfileLists)[]; onRetry(): void }) {
  const names = lists.map((key) => LIST_NAMES[key]);
  const said = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names.at(-1)}` : names[0];
  return (
    <div
      role="alert"
      className="space-y-3 rounded-2xl border border-red-200 bg-red-50 p-6 text-center text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200"
    >
      <p>Could not load this patient&apos;s {said}.</p>
      <button type="button" className={BUTTON} onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}

/** One patient's file with everything it opens over itself: editors, dialogs and sends. */
export function PatientFile(props: PatientFileProps) {
  const { patient, lists, loading, failed, reload, clinicId, clinicValues, choices } = props;
  const { can } = usePermissions();
  const { showToast } = useToast();
  const confirm = useConfirm();

  const [editor, setEditor] = useState<EditorState | null>(null);
  const [prescription, setPrescription] = useState<{ row: ProfilePrescription | null } | null>(
    null,
  );
  const [picker, setPicker] = useState<ProfileInvoice[] | null>(null);
  const casePaperDeletion = useConfirmedDeletion<ProfileCasePaper>(
    (id) => deleteCasePaperRow(id),
    { failure: 'Could not delete case paper', done: 'Case paper deleted.' },
    () => reload('casePapers'),
  );
  const invoiceDeletion = useConfirmedDeletion<ProfileInvoice>(
    (id) => deleteInvoiceRow(id),
    { failure: 'Could not delete invoice', done: 'Invoice deleted.' },
    () => reload('invoices'),
  );
  const [sheet, setSheet] = useState<SendKind | null>(null);
  const [templates, setTemplates] = useState<ConsentTemplateChoice[]>([]);
  const [templatesLoading, setTemplatesLoading] = useState(false);
  const [sendingTemplateId, setSendingTemplateId] = useState<string | null>(null);
  const [reviewBusy, setReviewBusy] = useState(false);
  const [pickerRequested, setPickerRequested] = useState(false);
  const [imagingUploads, setImagingUploads] = useState(0);
  const [documentUploads, setDocumentUploads] = useState(0);
  const [feedback, setFeedback] = useState({
    openCount: props.openCount,
    note: '',
    imagingError: null as string | null,
    documentsError: null as string | null,
  });
  // Every opening of the profile starts the uploads' note and messages afresh.
  if (feedback.openCount !== props.openCount) {
    setFeedback({ openCount: props.openCount, note: '', imagingError: null, documentsError: null });
  }
  const currentOpen = useRef(props.openCount);
  useEffect(() => {
    currentOpen.current = props.openCount;
  }, [props.openCount]);
  /** Keeps an upload's outcome only while the profile it started on is still open. */
  const sameOpening = (opened: number) => currentOpen.current === opened;

  const mayStartCase = can('patients', 'write');
  const mayRemoveFiles = can('patients', 'delete');
  // Raising an invoice and recording a payment are both finance writes.
  const mayRaiseInvoice = can('finance', 'write');
  const mayDeleteInvoice = can('finance', 'delete');
  const mayLinkConsent = can('consent_forms', 'write');

  const latest = latestCasePaper(lists.casePapers);
  const totals = billingTotals(lists.invoices);
  const appointments = useProfileAppointments(clinicId, patient.id, props.openCount);
  const booking =
    appointments.kind === 'read' ? nextBooking(appointments.rows, patient.id, props.now) : null;

  const openNewPrescription = () => {
    if (lists.casePapers.length === 0) props.onOpenCase(null, 1);
    else setPrescription({ row: null });
  };
  const openPrescription = (row: ProfilePrescription) =>
    setPrescription({ row: { ...row, medications: row.medications ?? [] } });

  const openInvoice = (invoiceId: string | null, openPayment = false) =>
    setEditor({ invoiceId, openPayment });

  const recordPayment = () => {
    const route = paymentRoute(lists.invoices);
    if (route.kind === 'one') openInvoice(route.invoice.id, true);
    if (route.kind === 'pick') setPicker(route.invoices);
  };

  const uploadImaging = async (file: File) => {
    const note = feedback.note.trim();
    const opened = props.openCount;
    setImagingUploads((count) => count + 1);
    setFeedback((current) => ({ ...current, imagingError: null }));
    const failure = await uploadPatientFile('imaging', file, {
      patient_id: patient.id,
      label: note || null,
      category: choices.uploadCategory,
    });
    setImagingUploads((count) => count - 1);
    if (failure) {
      if (sameOpening(opened)) setFeedback((current) => ({ ...current, imagingError: failure }));
      return;
    }
    if (sameOpening(opened)) setFeedback((current) => ({ ...current, note: '' }));
    reload('imaging');
    showToast('File uploaded successfully!');
  };

  const uploadPatientDocument = async (file: File) => {
    const opened = props.openCount;
    setDocumentUploads((count) => count + 1);
    setFeedback((current) => ({ ...current, documentsError: null }));
    const failure = await uploadPatientFile('documents', file, { patient_id: patient.id });
    setDocumentUploads((count) => count - 1);
    if (failure) {
      if (sameOpening(opened)) setFeedback((current) => ({ ...current, documentsError: failure }));
      return;
    }
    reload('documents');
    showToast('Document uploaded successfully!');
  };

  const removeStoredFile = async (
    store: 'imaging' | 'documents',
    id: string,
    texts: { question: string; noun: string; removed: string },
  ) => {
    if (!(await confirm(texts.question, { danger: true }))) return;
    const { error } = await removeFileRow(store, id);
    if (error) {
      showToast(`Could not remove ${texts.noun}: ${error.message}`, 'error');
      return;
    }
    reload(store);
    showToast(texts.removed);
  };

  const removeImaging = (row: ImagingRow) =>
    removeStoredFile('imaging', row.id, {
      question: 'Remove this file from the patient profile?',
      noun: 'file',
      removed: 'File removed.',
    });

  const removePatientDocument = (id: string) =>
    removeStoredFile('documents', id, {
      question: 'Remove this document?',
      noun: 'document',
      removed: 'Document removed.',
    });

  const download = async (entry: DocumentEntry) => {
    const what = entry.download;
    if (!what) return;
    const failure =
      what.kind === 'prescription'
        ? await downloadPrescription(patient, what.prescription)
        : what.kind === 'invoice'
          ? await downloadInvoice(patient, what.invoiceId)
          : await downloadConsentForm(patient, what.link);
    if (failure) showToast(failure, 'error');
  };

  const deleteOf = (entry: DocumentEntry) => {
    const what = entry.remove;
    if (what?.kind === 'document' && mayRemoveFiles) {
      return () => void removePatientDocument(what.id);
    }
    if (what?.kind === 'invoice' && mayDeleteInvoice)
      return () => invoiceDeletion.setPending(what.invoice);
    return null;
  };

  const delivery: Delivery = {
    clinicId,
    phone: patient.phone ?? '',
    send: sendNotification,
    openChat,
  };
  const sendOrChat = async (message: Message) => showToast(await deliverMessage(message, delivery));

  const sendConsentLink = async (template: ConsentTemplateChoice) => {
    setSendingTemplateId(template.id);
    const outcome = await createAndSendConsentLink(
      {
        templateId: template.id,
        templateName: template.name,
        patientId: patient.id,
        patientName: patient.name,
        clinic: clinicValues,
        origin: window.location.origin,
        now: new Date(),
        insert: insertConsentLink,
      },
      delivery,
    );
    setSendingTemplateId(null);
    showToast(outcome.toast, outcome.type);
    if (outcome.type === 'error') return;
    setSheet(null);
    reload('consentLinks');
  };

  const sendReviewRequest = async () => {
    if (!clinicId || !clinicValues.reviewLink) return;
    const message = reviewMessage(patient.name, clinicValues);
    setReviewBusy(true);
    const result = await sendNotification(
      clinicId,
      message.eventKey,
      patient.phone ?? '',
      message.variables,
    );
    setReviewBusy(false);
    setSheet(null);
    const failure = reviewFailure(result);
    showToast(failure ?? message.sentToast, failure ? 'error' : 'success');
  };

  const sendBill = async (invoice: ProfileInvoice) => {
    await sendOrChat(billMessage(patient.name, invoice, clinicValues));
    setSheet(null);
  };

  const sendPrescription = async (row: ProfilePrescription) => {
    await sendOrChat(prescriptionMessage(patient.name, row, clinicValues));
    setSheet(null);
  };

  const sendPaymentReminder = (invoice: ProfileInvoice) =>
    void sendOrChat(reminderMessage(patient.name, invoice, clinicValues));

  const printPatientFile = async () => {
    // A file printed without its visits or bills would read as a patient without them.
    if (failed.casePapers || failed.invoices) {
      showToast(
        `Could not print the patient file: this patient's ${failed.casePapers ? 'visits' : 'invoices'} could not be read.`,
        'error',
      );
      return;
    }
    const { data: sources, error } = await readPatientFileSources(clinicId, patient.id);
    if (!sources) {
      showToast(
        `Could not print the patient file: ${error?.message ?? 'nothing was read'}`,
        'error',
      );
      return;
    }
    printHtml(
      patientFileHtml({
        patient,
        patientNumber: props.patientNumber,
        clinic: sources.clinic,
        casePapers: lists.casePapers,
        prescriptions: sources.prescriptions,
        invoices: lists.invoices,
        accent: pageAccent(),
        today: new Date(),
      }),
    );
  };

  const openConsentSheet = async () => {
    setSheet('consent');
    setTemplatesLoading(true);
    const { data, error } = await loadConsentTemplates();
    setTemplatesLoading(false);
    // No list at all is not "no consent forms": the sheet is put away with the failure said.
    if (error) {
      setSheet(null);
      showToast(`Could not load the consent forms: ${error.message}`, 'error');
      return;
    }
    setTemplates(data ?? []);
  };

  const whatsapp: WhatsAppEntry[] = [
    {
      label: 'Open the chat',
      narrowLabel: 'Open WhatsApp chat',
      line: 'Type something yourself',
      onChoose: () => openChat(patient.phone ?? '', greeting(patient.name)),
    },
    ...(mayLinkConsent
      ? [
          {
            label: 'Send a consent form',
            narrowLabel: 'Send a consent form',
            line: 'They review and sign on their phone',
            onChoose: () => void openConsentSheet(),
          },
        ]
      : []),
    {
      label: 'Ask for a Google review',
      narrowLabel: 'Ask for a Google review',
      line: 'Your listing, with a one tap link',
      divider: true,
      onChoose: () => setSheet('googleReview'),
    },
    {
      label: 'Send a bill',
      narrowLabel: 'Send a bill',
      line: "Pick from this patient's invoices",
      onChoose: () => setSheet('bill'),
    },
    {
      label: 'Send a prescription',
      narrowLabel: 'Send a prescription',
      line: 'Any prescription already written',
      onChoose: () => {
        setSheet('prescription');
        reload('prescriptions');
      },
    },
  ];

  const onPickerOpened = useCallback(() => setPickerRequested(false), []);
  const newInvoice = mayRaiseInvoice ? () => openInvoice(null) : null;
  const openChart = () =>
    latest ? props.onOpenCase(latest.id, latest.visit_number ?? 1) : props.onOpenCase(null, 1);

  const unread = TAB_LISTS[props.tab].filter((key) => failed[key]);

  return (
    <>
      <PatientProfile
        patient={patient}
        shownNumber={props.patientNumber}
        narrow={props.narrow}
        tab={props.tab}
        lastVisit={failed.casePapers ? undefined : (latest?.created_at ?? null)}
        appointments={appointments}
        nextBookingDate={booking?.date ?? null}
        totalDue={failed.invoices ? null : totals.due}
        onTab={props.onShowTab}
        onBack={props.onBack}
        onCall={props.onCall}
        onEdit={props.onEdit}
        onDelete={props.onDelete}
        whatsapp={whatsapp}
        onPrintFile={() => void printPatientFile()}
      >
        {unread.length > 0 ? (
          <UnreadLists lists={unread} onRetry={() => unread.forEach((key) => reload(key))} />
        ) : (
          // One tab that cannot be drawn leaves the header, the tab bar and the other tabs.
          <ErrorBoundary key={props.tab}>
            {props.tab === 'overview' && (
              <ProfileOverview
                sources={{
                  registeredAt: registrationInstant(patient),
                  appointments: appointments.kind === 'read' ? appointments.rows : [],
                  casePapers: lists.casePapers,
                  invoices: lists.invoices,
                  prescriptions: lists.prescriptions,
                }}
                prescriptionsLoading={loading.prescriptions}
                appointments={appointments}
                booking={booking}
                dentition={props.dentition}
                onDentitionChange={props.onDentitionChange}
                onOpenChart={openChart}
                onShowTab={props.onShowTab}
                onViewCalendar={() => props.onNavigate('appointments')}
                onBook={props.onBook}
                onOpenPrescription={openPrescription}
                onNewPrescription={mayStartCase ? openNewPrescription : null}
                onRecordPayment={
                  paymentRoute(lists.invoices).kind === 'none' ? null : recordPayment
                }
                paymentOffered={mayRaiseInvoice}
                onNewInvoice={newInvoice}
                onUploadDocument={() => {
                  setPickerRequested(true);
                  props.onShowTab('documents');
                }}
                onPrintSummary={() => void printPatientFile()}
              />
            )}
            {props.tab === 'cases' && (
              <CasePapersTab
                casePapers={lists.casePapers}
                loading={loading.casePapers}
                now={props.now}
                onNew={
                  mayStartCase ? () => props.onOpenCase(null, lists.casePapers.length + 1) : null
                }
                onOpen={(paper) => props.onOpenCase(paper.id, paper.visit_number ?? 1)}
                onDelete={can('patients', 'delete') ? casePaperDeletion.setPending : null}
              />
            )}
            {props.tab === 'visits' && (
              <VisitsTab
                registeredAt={registrationInstant(patient)}
                casePapers={lists.casePapers}
                loading={loading.casePapers}
                appointments={appointments}
                booking={booking}
                choices={choices.visits}
                onChoicesChange={(visits) => props.onChoicesChange({ visits })}
                onOpen={(id) => {
                  const paper = lists.casePapers.find((row) => row.id === id);
                  props.onOpenCase(id, paper?.visit_number ?? 1);
                }}
                onBook={props.onBook}
              />
            )}
            {props.tab === 'billing' && (
              <BillingTab
                invoices={lists.invoices}
                loading={loading.invoices}
                now={props.now}
                choices={choices.billing}
                onChoicesChange={(billing) => props.onChoicesChange({ billing })}
                onNewInvoice={newInvoice}
                onOpenInvoice={(invoice) => openInvoice(invoice.id)}
                onRecordPayment={
                  mayRaiseInvoice ? (invoice) => openInvoice(invoice.id, true) : null
                }
                onSendReminder={sendPaymentReminder}
                onSendInvoice={() =>
                  openChat(patient.phone ?? '', balanceText(patient.name, totals.due))
                }
                onPrintStatement={() => void printPatientFile()}
              />
            )}
            {props.tab === 'imaging' && (
              <ImagingTab
                rows={lists.imaging}
                loading={loading.imaging}
                filter={choices.imagingFilter}
                onFilterChange={(imagingFilter) => props.onChoicesChange({ imagingFilter })}
                category={choices.uploadCategory}
                onCategoryChange={(uploadCategory) => props.onChoicesChange({ uploadCategory })}
                note={feedback.note}
                onNoteChange={(note) => setFeedback((current) => ({ ...current, note }))}
                uploading={imagingUploads > 0}
                error={feedback.imagingError}
                onUpload={mayStartCase ? (file) => void uploadImaging(file) : null}
                onRemove={mayRemoveFiles ? (row) => void removeImaging(row) : null}
              />
            )}
            {props.tab === 'documents' && (
              <DocumentsTab
                entries={documentEntries({
                  documents: lists.documents,
                  prescriptions: lists.prescriptions,
                  invoices: lists.invoices,
                  consentLinks: lists.consentLinks,
                })}
                loading={loading.documents}
                filter={choices.documentsFilter}
                onFilterChange={(documentsFilter) => props.onChoicesChange({ documentsFilter })}
                uploading={documentUploads > 0}
                error={feedback.documentsError}
                onUpload={mayStartCase ? (file) => void uploadPatientDocument(file) : null}
                pickerRequested={pickerRequested}
                onPickerOpened={onPickerOpened}
                onOpenInvoice={(invoiceId) => openInvoice(invoiceId)}
                onDownload={(entry) => void download(entry)}
                deleteOf={deleteOf}
                onPaperwork={() => props.onNavigate('paperwork')}
                onNewPrescription={mayStartCase ? openNewPrescription : null}
                onNewInvoice={newInvoice}
              />
            )}
          </ErrorBoundary>
        )}
      </PatientProfile>
      <SendSheet
        kind={sheet}
        patientName={patient.name}
        onClose={() => setSheet(null)}
        templates={templates}
        templatesLoading={templatesLoading}
        sendingTemplateId={sendingTemplateId}
        onSendConsent={(template) => void sendConsentLink(template)}
        onPaperwork={() => {
          setSheet(null);
          props.onNavigate('paperwork');
        }}
        reviewLink={clinicValues.reviewLink}
        reviewBusy={reviewBusy}
        onSendReview={() => void sendReviewRequest()}
        onMarketing={() => {
          setSheet(null);
          props.onNavigate('marketing');
        }}
        invoices={lists.invoices}
        onSendBill={(invoice) => void sendBill(invoice)}
        onBillingTab={() => {
          setSheet(null);
          props.onSwitchTab('billing');
        }}
        prescriptions={lists.prescriptions}
        prescriptionsLoading={loading.prescriptions}
        onSendPrescription={(row) => void sendPrescription(row)}
        onCasesTab={() => {
          setSheet(null);
          props.onSwitchTab('cases');
        }}
      />
      <InvoicePicker
        invoices={picker}
        onClose={() => setPicker(null)}
        onPick={(invoice) => {
          setPicker(null);
          openInvoice(invoice.id, true);
        }}
      />
      {editor && (
        <InvoiceEditor
          open
          invoiceId={editor.invoiceId}
          openPayment={editor.openPayment}
          initialPatient={{ id: patient.id, name: patient.name, phone: patient.phone }}
          onClose={() => setEditor(null)}
          onSaved={() => reload('invoices')}
        />
      )}
      {latest && (
        <PrescriptionDialog
          open={prescription !== null}
          patient={patient}
          casePaperId={latest.id}
          initialRow={(prescription?.row as StoredPrescription | null | undefined) ?? null}
          nextVisit={latest.next_visit ?? null}
          onClose={() => setPrescription(null)}
          onSaved={() => {
            setPrescription(null);
            reload('prescriptions');
          }}
        />
      )}
      <GuardedDeleteDialog
        open={casePaperDeletion.pending !== null}
        title="Delete this case paper?"
        description={
          <>
            <strong>Visit #{casePaperDeletion.pending?.visit_number}</strong> and everything
            recorded on it — dental chart, treatment plan, clinical notes — will be permanently
            removed. This cannot be undone.
          </>
        }
        confirmLabel={casePaperDeletion.deleting ? 'Deleting...' : 'Delete case paper'}
        security={props.security}
        onCancel={() => casePaperDeletion.setPending(null)}
        onConfirmed={casePaperDeletion.confirm}
      />
      <GuardedDeleteDialog
        open={invoiceDeletion.pending !== null}
        title="Delete this invoice?"
        description={
          <>
            <strong>{invoiceDeletion.pending?.invoice_number}</strong> and any payments recorded
            against it are removed permanently. This cannot be undone.
          </>
        }
        confirmLabel={invoiceDeletion.deleting ? 'Deleting...' : 'Delete invoice'}
        security={props.security}
        onCancel={() => invoiceDeletion.setPending(null)}
        onConfirmed={invoiceDeletion.confirm}
      />
    </>
  );
}
