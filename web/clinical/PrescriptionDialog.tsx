import { Download, MessageCircle, Plus, Printer, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { readData, useRead } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { whatsappChatUrl } from '../foundation/layout/links';
import {
  notificationWasSent,
  sendNotification,
} from '../foundation/notifications/sendNotification';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { PaperDocument } from '../documents/PaperDocument';
import type { PrintTemplate } from '../documents/paperTypes';
import {
  printPrescription,
  resolveDoctorSignature,
  type PrintDoctor,
} from '../documents/printDocuments';
import { EMPTY_PRINT_SETTINGS, loadPrintSettings } from '../documents/printSettings';
import { PRINT_STYLESHEET } from '../documents/printStylesheet';
import {
  TIMING_OPTIONS,
  blankMedicineRow,
  buildPrescriptionDoc,
  chiefComplaintOrNull,
  doseChoices,
  durationChoices,
  medicineSuggestions,
  namedRows,
  pickCatalogueEntry,
  prescribedMedicines,
  prescriptionChatText,
  rowsOfPrescription,
  type CatalogueMedicine,
  type MedicineRow,
  type PrescriptionPatient,
  type StoredPrescription,
} from './prescriptionRows';
import { insertPrescription, linkAppointment, updatePrescription } from './prescriptionWrites';
import { SidePanel } from './SidePanel';
import { TabBar } from './TabBar';

export interface PrescriptionDialogProps {
  open: boolean;
  onClose(): void;
  /** Called with the stored row after each successful save. */
  onSaved(row: StoredPrescription): void;
  patient: PrescriptionPatient;
  casePaperId: string | null;
  /** The visit's chief complaints joined with ", "; the patient profile passes none. */
  defaultChiefComplaint?: string;
  /** A stored prescription to open; none writes a new one. */
  initialRow?: StoredPrescription | null;
  /** The case paper's next visit. */
  nextVisit?: string | null;
}

interface DoctorRow extends PrintDoctor {
  id: string;
  name: string | null;
  specialization?: string | null;
}

type Mode = 'edit' | 'preview';

const MODES = [
  ['edit', 'Edit'],
  ['preview', 'Preview'],
] as const;

const SUGGESTION_CLOSE_MS = 150;

const FIELD =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink dark:border-slate-700 dark:bg-slate-950 dark:text-slate-100';
const SELECT =
  'min-w-0 flex-1 rounded-lg border border-gray-300 bg-white px-2 py-1.5 text-sm text-ink dark:border-slate-700 dark:bg-slate-950 dark:text-slate-100';
const LIGHT_BUTTON =
  'inline-flex items-center gap-1.5 rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-100';

/** The side sheet in which a visit's prescription is written, previewed, printed and sent. */
export function PrescriptionDialog({
  open,
  onClose,
  onSaved,
  patient,
  casePaperId,
  defaultChiefComplaint,
  initialRow = null,
  nextVisit,
}: PrescriptionDialogProps) {
  const { showToast } = useToast();
  const { clinicId } = useCurrentClinic();

  const [rows, setRows] = useState<MedicineRow[]>(() => [blankMedicineRow()]);
  const [instructions, setInstructions] = useState('');
  const [mode, setMode] = useState<Mode>('edit');
  const [ready, setReady] = useState(false);
  const [appointmentId, setAppointmentId] = useState<string | null>(null);
  const [doctorId, setDoctorId] = useState('');
  const [signatureUrl, setSignatureUrl] = useState<string | null>(null);
  const [activeRow, setActiveRow] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const [sending, setSending] = useState(false);
  const [template, setTemplate] = useState<PrintTemplate>(EMPTY_PRINT_SETTINGS);

  const activeRef = useRef<number | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const initialRowRef = useRef(initialRow);
  initialRowRef.current = initialRow;
  const initialId = initialRow?.id ?? null;

  // Opening starts the sheet afresh; the clinic arriving later must not wipe what was typed.
  useEffect(() => {
    if (!open) return;
    let active = true;
    const opened = initialRowRef.current;
    setRows(opened ? rowsOfPrescription(opened) : [blankMedicineRow()]);
    setInstructions(opened?.general_instructions ?? '');
    setMode(opened ? 'preview' : 'edit');
    setReady(Boolean(opened));
    setAppointmentId(null);
    setSignatureUrl(null);
    setDoctorId(opened?.doctor_id ?? '');
    setActiveRow(null);
    void loadPrintSettings().then((settings) => {
      if (active) setTemplate(settings);
    });
    return () => {
      active = false;
    };
  }, [open, patient.id, initialId]);

  // The name and signature printed come from this list, so a paper waits for it.
  const doctorsRead = useRead(
    () =>
      open && clinicId
        ? backendClient
            .from<DoctorRow>('doctors')
            .select('*')
            .eq('clinic_id', clinicId)
            .order('name')
        : null,
    [open, clinicId],
  );
  const readDoctors = readData(doctorsRead);
  const doctors = useMemo(() => readDoctors ?? [], [readDoctors]);
  const doctorsUnread = Boolean(doctorId) && doctorsRead.status !== 'data';
  const refuseUnreadDoctor = () => {
    if (!doctorsUnread) return false;
    showToast("The prescribing doctor's name and signature are not read yet.", 'error');
    return true;
  };

  useEffect(() => {
    if (!open || !clinicId) return;
    let active = true;
    if (!initialRowRef.current) {
      void linkAppointment(backendClient, patient.id, clinicId).then((id) => {
        if (!active) return;
        setAppointmentId(id);
        setReady(true);
      });
    }
    return () => {
      active = false;
    };
  }, [open, patient.id, initialId, clinicId]);

  useEffect(() => {
    if (!doctorId) {
      setSignatureUrl(null);
      return;
    }
    let current = true;
    const doctor = doctors.find((row) => row.id === doctorId) ?? null;
    void resolveDoctorSignature(doctor).then((url) => {
      if (current) setSignatureUrl(url);
    });
    return () => {
      current = false;
    };
  }, [doctorId, doctors]);

  useEffect(
    () => () => {
      if (blurTimer.current) clearTimeout(blurTimer.current);
    },
    [],
  );

  const chosenDoctor = doctors.find((row) => row.id === doctorId) ?? null;
  const doc = useMemo(
    () =>
      buildPrescriptionDoc({
        patient,
        initialRow,
        defaultChiefComplaint,
        nextVisit,
        rows,
        generalInstructions: instructions,
        doctorName: chosenDoctor?.name ?? null,
        doctorSignatureUrl: signatureUrl,
        today: new Date(),
      }),
    [
      patient,
      initialRow,
      defaultChiefComplaint,
      nextVisit,
      rows,
      instructions,
      chosenDoctor,
      signatureUrl,
    ],
  );
  // Suggestions and choices come from the catalogue only once it is read; a failed read is said.
  const catalogue = useRead(
    () =>
      open
        ? backendClient
            .from<CatalogueMedicine>('medication_pricing')
            .select('id,name,category,dosage,duration,notes')
            .order('name')
        : null,
    [open],
  );
  const medicines = useMemo(() => readData(catalogue) ?? [], [catalogue]);
  const doses = useMemo(() => doseChoices(medicines), [medicines]);
  const durations = useMemo(() => durationChoices(medicines), [medicines]);

  if (!open) return null;

  const namedCount = namedRows(rows).length;
  const suggestions =
    activeRow === null ? [] : medicineSuggestions(medicines, rows[activeRow]?.medicine ?? '');

  const makeActive = (index: number | null) => {
    activeRef.current = index;
    setActiveRow(index);
  };
  const changeRow = (index: number, change: Partial<MedicineRow>) =>
    setRows((current) => current.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const leaveRow = (index: number) => {
    if (blurTimer.current) clearTimeout(blurTimer.current);
    // Later, so that a press on a suggestion lands first.
    blurTimer.current = setTimeout(() => {
      if (activeRef.current === index) makeActive(null);
    }, SUGGESTION_CLOSE_MS);
  };
  const pick = (index: number, entry: CatalogueMedicine) => {
    const result = pickCatalogueEntry(rows[index], entry, instructions);
    setRows((current) => current.map((row, i) => (i === index ? result.row : row)));
    setInstructions(result.instructions);
    makeActive(null);
  };
  const removeRow = (index: number) =>
    setRows((current) =>
      current.length === 1 ? [blankMedicineRow()] : current.filter((_, i) => i !== index),
    );

  const save = async () => {
    if (namedCount === 0) {
      showToast('Add at least one medicine.', 'error');
      return;
    }
    const medications = prescribedMedicines(rows);
    const general = instructions || null;
    setSaving(true);
    if (initialRow) {
      const fields: Record<string, unknown> = {
        follow_up_date: initialRow.follow_up_date ?? null,
        general_instructions: general,
        medications,
        doctor_id: doctorId || null,
      };
      // Without a complaint from the opener the stored one stays as it is.
      const complaint = chiefComplaintOrNull(defaultChiefComplaint);
      if (complaint) fields.chief_complaint = complaint;
      const { data, error } = await updatePrescription(backendClient, initialRow.id, fields);
      setSaving(false);
      if (error || !data) {
        showToast(`Could not update prescription: ${error?.message ?? ''}`, 'error');
        return;
      }
      showToast('Prescription updated.');
      onSaved(data);
      return;
    }
    if (!ready) {
      setSaving(false);
      showToast('Still preparing this prescription — try again in a moment.', 'error');
      return;
    }
    if (!appointmentId) {
      setSaving(false);
      showToast(
        'Could not save prescription: no appointment could be created for this patient.',
        'error',
      );
      return;
    }
    const { data, error } = await insertPrescription(backendClient, {
      patient_id: patient.id,
      case_paper_id: casePaperId,
      appointment_id: appointmentId,
      clinic_id: clinicId,
      chief_complaint: chiefComplaintOrNull(defaultChiefComplaint),
      diagnosis: null,
      follow_up_date: null,
      general_instructions: general,
      medications,
      doctor_id: doctorId || null,
      created_at: new Date().toISOString(),
    });
    setSaving(false);
    if (error || !data) {
      showToast(`Could not save prescription: ${error?.message ?? ''}`, 'error');
      return;
    }
    showToast('Prescription saved.');
    onSaved(data);
    onClose();
  };

  const print = async () => {
    if (refuseUnreadDoctor()) return;
    if (!(await printPrescription(doc))) {
      showToast('Please allow popups for this site to print.', 'error');
    }
  };

  const sendWhatsapp = async () => {
    if (refuseUnreadDoctor()) return;
    const digits = (patient.phone ?? '').replace(/\D/g, '');
    if (!digits) {
      showToast('No phone number on file for this patient.', 'error');
      return;
    }
    setSending(true);
    let done = false;
    if (clinicId) {
      const result = await sendNotification(clinicId, 'prescription_sent', digits, {
        patient_name: patient.name,
        doctor_name: doc.doctorName ?? '',
        clinic_name: template.clinicName || 'us',
        contact_number: template.phone || 'the clinic',
      });
      done = notificationWasSent(result);
    }
    if (done) {
      showToast('Prescription sent via WhatsApp.');
    } else {
      window.open(whatsappChatUrl(digits, prescriptionChatText(doc)), '_blank');
      showToast('WhatsApp opened — attach the downloaded PDF, then hit send.');
    }
    setSending(false);
  };

  const title = initialRow ? 'Prescription' : 'New Prescription';
  const saveLabel = saving ? 'Saving...' : initialRow ? 'Save Changes' : 'Save Prescription';
  const footer = (
    <div className="flex flex-wrap items-center justify-end gap-2">
      {mode === 'preview' && (
        <>
          <button type="button" onClick={() => void print()} className={LIGHT_BUTTON}>
            <Download aria-hidden="true" className="h-4 w-4" />
            Download PDF
          </button>
          <button type="button" onClick={() => void print()} className={LIGHT_BUTTON}>
            <Printer aria-hidden="true" className="h-4 w-4" />
            Print
          </button>
          <button
            type="button"
            disabled={sending}
            onClick={() => void sendWhatsapp()}
            className={LIGHT_BUTTON}
          >
            {sending ? (
              <Spinner className="h-4 w-4" />
            ) : (
              <MessageCircle aria-hidden="true" className="h-4 w-4" />
            )}
            WhatsApp
          </button>
        </>
      )}
      <button
        type="button"
        disabled={namedCount === 0 || saving}
        onClick={() => void save()}
        className="inline-flex items-center gap-2 rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-50"
      >
        {saving && <Spinner className="h-4 w-4" />}
        {saveLabel}
      </button>
    </div>
  );

  return (
    <SidePanel
      title={title}
      ariaLabel={title}
      onClose={onClose}
      wide
      closeOnBackdrop={false}
      headerExtra={<TabBar<Mode> tabs={MODES} value={mode} onChange={setMode} look="pill" />}
      footer={footer}
    >
      {mode === 'edit' ? (
        <div className="space-y-5">
          <section>
            <div className="mb-2 flex items-baseline justify-between">
              <h3 className="text-sm font-semibold">Medications</h3>
              <span className="text-xs text-ink-muted dark:text-slate-400">{namedCount} added</span>
            </div>
            {catalogue.status === 'failed' && (
              <ReadFailed
                className="mb-3"
                message={`Could not load the medicine list for suggestions: ${catalogue.message}`}
                onRetry={catalogue.retry}
              />
            )}
            <ol className="space-y-3">
              {rows.map((row, index) => (
                <li
                  key={index}
                  className="rounded-xl border border-gray-200 p-3 dark:border-slate-700"
                >
                  <div className="flex items-center gap-2">
                    <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-brand-50 text-xs font-semibold text-brand-700 dark:bg-slate-800 dark:text-brand-300">
                      {index + 1}
                    </span>
                    <div className="relative min-w-0 flex-1">
                      <input
                        type="text"
                        aria-label={`Medicine ${index + 1}`}
                        value={row.medicine}
                        placeholder="Type or search medicine..."
                        autoComplete="off"
                        onChange={(event) => {
                          changeRow(index, { medicine: event.target.value });
                          makeActive(index);
                        }}
                        onFocus={() => makeActive(index)}
                        onBlur={() => leaveRow(index)}
                        className={FIELD}
                      />
                      {activeRow === index && suggestions.length > 0 && (
                        <ul
                          role="listbox"
                          className="absolute inset-x-0 top-full z-10 mt-1 overflow-hidden rounded-lg border border-gray-200 bg-white shadow-lg dark:border-slate-700 dark:bg-slate-900"
                        >
                          {suggestions.map((entry) => (
                            <li
                              key={entry.id}
                              role="option"
                              aria-selected={false}
                              onMouseDown={(event) => {
                                event.preventDefault();
                                pick(index, entry);
                              }}
                              className="cursor-pointer px-3 py-2 text-sm hover:bg-brand-50 dark:hover:bg-slate-800"
                            >
                              <span className="font-medium">{entry.name}</span>
                              {(entry.dosage || entry.category) && (
                                <span className="ml-2 text-xs text-ink-muted dark:text-slate-400">
                                  {[entry.dosage, entry.category].filter(Boolean).join(' · ')}
                                </span>
                              )}
                            </li>
                          ))}
                        </ul>
                      )}
                    </div>
                    <button
                      type="button"
                      aria-label={`Remove medicine ${index + 1}`}
                      onClick={() => removeRow(index)}
                      className="rounded-lg p-1.5 text-red-600 hover:bg-red-50 dark:hover:bg-red-950"
                    >
                      <Trash2 aria-hidden="true" className="h-4 w-4" />
                    </button>
                  </div>
                  <div className="mt-2 flex gap-2 pl-8">
                    <ChoiceSelect
                      label={`Dose ${index + 1}`}
                      choices={doses}
                      value={row.dose}
                      onChange={(dose) => changeRow(index, { dose })}
                    />
                    <ChoiceSelect
                      label={`Duration ${index + 1}`}
                      choices={durations}
                      value={row.duration}
                      onChange={(duration) => changeRow(index, { duration })}
                    />
                    <ChoiceSelect
                      label={`Timing ${index + 1}`}
                      choices={TIMING_OPTIONS}
                      value={row.timing}
                      onChange={(timing) => changeRow(index, { timing })}
                    />
                  </div>
                </li>
              ))}
            </ol>
            <button
              type="button"
              onClick={() => setRows((current) => [...current, blankMedicineRow()])}
              className="mt-3 inline-flex items-center gap-1 text-sm font-medium text-brand-700 hover:underline dark:text-brand-300"
            >
              <Plus aria-hidden="true" className="h-4 w-4" />
              Add medicine
            </button>
          </section>

          <section>
            <label htmlFor="prescribing-doctor" className="mb-1 block text-sm font-semibold">
              Prescribing Doctor
            </label>
            <ReadView
              read={doctorsRead}
              what="the doctors"
              loading={<SectionLoader size="inline" />}
            >
              {() => (
                <select
                  id="prescribing-doctor"
                  value={doctorId}
                  onChange={(event) => setDoctorId(event.target.value)}
                  className={FIELD}
                >
                  <option value="">Clinic default signature</option>
                  {doctors.map((doctor) => (
                    <option key={doctor.id} value={doctor.id}>
                      {doctor.name}
                      {doctor.specialization ? ` — ${doctor.specialization}` : ''}
                    </option>
                  ))}
                </select>
              )}
            </ReadView>
            <p className="mt-1 text-xs text-ink-muted dark:text-slate-400">
              The name and signature on this prescription switch to whoever you pick here.
            </p>
          </section>

          <section>
            <label htmlFor="general-instructions" className="mb-1 block text-sm font-semibold">
              General Instructions
            </label>
            <textarea
              id="general-instructions"
              rows={4}
              value={instructions}
              onChange={(event) => setInstructions(event.target.value)}
              placeholder="Provide any overall instructions for the patient..."
              className={FIELD}
            />
          </section>
        </div>
      ) : (
        <div className="overflow-x-auto">
          <style>{PRINT_STYLESHEET}</style>
          <div className="w-max [zoom:0.6] max-sm:[zoom:0.42]">
            <PaperDocument template={template} kind="Prescriptions" document={doc} />
          </div>
        </div>
      )}
    </SidePanel>
  );
}

/** One of a medicine row's pick lists (dose, duration, timing). */
function ChoiceSelect({
  label,
  choices,
  value,
  onChange,
}: {
  label: string;
  choices: readonly string[];
  value: string;
  onChange(value: string): void;
}) {
  return (
    <select
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className={SELECT}
    >
      {withCurrent(choices, value).map((choice) => (
        <option key={choice}>{choice}</option>
      ))}
    </select>
  );
}

/** The choices, with a stored value that is not among them kept as the first. */
function withCurrent(choices: readonly string[], value: string): readonly string[] {
  return value && !choices.includes(value) ? [value, ...choices] : choices;
}
