import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { formatTime12h } from '../foundation/layout/links';
import {
  BadgeCheck,
  CalendarPlus,
  CheckCircle2,
  FileText,
  MapPin,
  MessageCircle,
  Pencil,
  Phone,
  Play,
  RotateCcw,
  Stethoscope,
  Wallet,
  X,
} from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { loadPatientHistory, updatePatient } from './appointmentsData';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import type { ClinicInfo } from './bookingModel';
import { reminderLink } from './bookingModel';
import { doctorLine, type Appointment, type Doctor } from './calendarModel';
import {
  formatRupeesWhole,
  formatShortDate,
  placePopover,
  summarizeHistory,
  POPOVER_WIDTH,
  popoverMaxHeight,
  type Anchor,
  type PatientHistory,
} from './popoverModel';
import type { StatusActions } from './statusActions';
import { withDoctorTitle } from '../foundation/ui/doctorTitle';
import { SectionLoader } from '../foundation/ui/Spinner';

export interface PopoverRights {
  canEdit: boolean;
  canBook: boolean;
}

export interface AppointmentPopoverProps {
  appointment: Appointment;
  anchor: Anchor;
  doctors: Doctor[];
  clinic: ClinicInfo;
  rights: PopoverRights;
  actions: StatusActions;
  onClose(): void;
  onEdit(appointment: Appointment): void;
  onBookAgain(appointment: Appointment): void;
  onStartVisit(patientId: string): void;
  onPatientFile(patientId: string): void;
  onBill(): void;
}

interface QuickDetails {
  age: string;
  gender: string;
  city: string;
}

const EMPTY_DETAILS: QuickDetails = { age: '', gender: '', city: '' };

/**
 * The card over one appointment: the patient's short history, what they owe, and the actions
 * that move the appointment through its statuses.
 */
export function AppointmentPopover(props: AppointmentPopoverProps) {
  const { appointment, clinic, rights, actions } = props;
  const [history, setHistory] = useState<PatientHistory | null>(null);
  const [historyUnread, setHistoryUnread] = useState(false);
  const [historyAttempt, setHistoryAttempt] = useState(0);
  const [details, setDetails] = useState<QuickDetails>(EMPTY_DETAILS);
  const [askDismissed, setAskDismissed] = useState(false);
  const [cancelling, setCancelling] = useState(false);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [doctorName, setDoctorName] = useState(appointment.doctors?.name ?? null);
  const [doctorId, setDoctorId] = useState(appointment.doctor_id);
  const detailsRef = useRef({ details, patientId: appointment.patient_id });
  detailsRef.current = { details, patientId: appointment.patient_id };

  const patientId = appointment.patient_id;
  useEffect(() => {
    if (!patientId) return;
    let current = true;
    void loadPatientHistory(patientId).then((rows) => {
      if (!current) return;
      setHistoryUnread(rows === null);
      if (rows === null) return;
      const summary = summarizeHistory(
        appointment,
        rows.patient,
        rows.visits,
        rows.invoices,
        rows.discounts,
        rows.payments,
      );
      setHistory(summary);
      // Start from what the record holds, so closing never writes a stored detail away.
      setDetails({ age: summary.age, gender: summary.gender, city: summary.city ?? '' });
    });
    return () => {
      current = false;
    };
  }, [appointment, patientId, historyAttempt]);

  const { onClose } = props;
  const close = () => {
    const { details: quick, patientId: id } = detailsRef.current;
    if (id && (quick.age || quick.gender || quick.city)) {
      void updatePatient(id, {
        age: quick.age ? Number(quick.age) : null,
        gender: quick.gender || null,
        city: quick.city || null,
      }).then(({ error }) => {
        if (error) console.error('Could not save the patient details:', error.message);
      });
    }
    onClose();
  };
  useEscapeToClose(close);

  const run = async (action: () => Promise<boolean>) => {
    setBusy(true);
    const done = await action();
    setBusy(false);
    if (done) close();
  };

  const position = placePopover(props.anchor, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  const patient = appointment.patients;
  const phone = patient?.phone ?? '';
  const status = appointment.status;
  const closedStatus = status === 'no_show' || status === 'cancelled';
  const mark =
    status === 'no_show'
      ? ' • Did not attend'
      : status === 'cancelled'
        ? ' • Cancelled'
        : status === 'confirmed'
          ? ' • Confirmed'
          : '';
  const when = `${formatShortDate(appointment.date)} · ${formatTime12h(appointment.time)}`;
  const missingDetails =
    history !== null && (!history.age || !history.gender || !history.city) && !askDismissed;

  return createPortal(
    <div className="fixed inset-0 z-40">
      <div data-testid="popover-backdrop" className="absolute inset-0" onClick={close} />
      <div
        role="dialog"
        aria-label={patient?.name ?? 'Appointment'}
        className="absolute flex flex-col rounded-2xl border border-gray-200 bg-white shadow-xl"
        style={{
          left: position.left,
          top: position.top,
          width: POPOVER_WIDTH,
          maxHeight: popoverMaxHeight(position.top, window.innerHeight),
        }}
      >
        <div className="flex shrink-0 items-start justify-between gap-2 px-4 pt-4">
          <div className="min-w-0">
            <h2 className="font-semibold text-ink">
              {patient?.name ?? ''}
              {mark && <span className="text-sm font-normal text-ink-muted">{mark}</span>}
            </h2>
            {appointment.notes?.includes('Privilege Card') && (
              <span className="mt-1 inline-flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-semibold text-amber-800">
                <BadgeCheck aria-hidden="true" className="h-3 w-3" /> Booked with Privilege Card
              </span>
            )}
            {phone && <p className="text-sm text-ink-muted">{phone}</p>}
          </div>
          <button
            type="button"
            aria-label="Close"
            onClick={close}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
          >
            <X aria-hidden="true" className="h-4 w-4" />
          </button>
        </div>

        {cancelling ? (
          <div className="flex min-h-0 flex-col gap-3 overflow-y-auto px-4 pt-4 pb-4">
            <h3 className="font-semibold text-ink">Cancel this appointment</h3>
            <p className="text-sm text-ink-muted">A short reason helps you spot a pattern later.</p>
            <input
              aria-label="Reason"
              autoFocus
              value={reason}
              placeholder="Patient rang to rearrange"
              onChange={(event) => setReason(event.target.value)}
              className="rounded-lg border border-gray-300 px-3 py-2 text-sm"
            />
            <div className="flex justify-end gap-2">
              <button
                type="button"
                onClick={() => setCancelling(false)}
                className="rounded-lg border border-gray-300 px-3 py-1.5 text-sm"
              >
                Keep it
              </button>
              <button
                type="button"
                disabled={busy}
                onClick={() => void run(() => actions.cancel(appointment, reason))}
                className="rounded-lg bg-red-600 px-3 py-1.5 text-sm font-semibold text-white disabled:opacity-60"
              >
                {busy ? 'Cancelling…' : 'Cancel appointment'}
              </button>
            </div>
          </div>
        ) : (
          <>
            {/* The details scroll; the actions below stay in view on a short screen. */}
            <div className="min-h-0 flex-1 overflow-y-auto px-4">
              {historyUnread ? (
                <ReadFailed
                  className="mt-3 p-3"
                  onRetry={() => {
                    setHistoryUnread(false);
                    setHistoryAttempt((count) => count + 1);
                  }}
                >
                  <p>Could not read this patient&apos;s history.</p>
                </ReadFailed>
              ) : history === null ? (
                <SectionLoader size="line" className="mt-3 text-sm text-ink-muted">
                  Loading patient history…
                </SectionLoader>
              ) : (
                <HistoryBlock
                  appointment={appointment}
                  history={history}
                  doctorName={doctorName}
                  when={when}
                  onBill={() => {
                    props.onBill();
                    close();
                  }}
                />
              )}
              {!closedStatus && (
                <div className="mt-3 flex flex-col gap-3">
                  {!doctorId && rights.canEdit && (
                    <label className="flex flex-col gap-1 text-sm">
                      <span className="font-medium text-ink">Who is seeing them?</span>
                      <select
                        value=""
                        onChange={async (event) => {
                          const id = event.target.value || null;
                          const doctor = props.doctors.find((d) => d.id === id) ?? null;
                          setDoctorId(id);
                          setDoctorName(doctor?.name ?? null);
                          await actions.assignDoctor(appointment, id);
                        }}
                        className="rounded-lg border border-gray-300 px-2 py-1.5"
                      >
                        <option value="">Choose a doctor…</option>
                        {props.doctors.map((d) => (
                          <option key={d.id} value={d.id}>
                            {withDoctorTitle(d.name)}
                          </option>
                        ))}
                      </select>
                    </label>
                  )}
                  {missingDetails && (
                    <div className="rounded-xl bg-gray-50 p-3 text-sm">
                      <div className="flex items-center justify-between gap-2">
                        <p className="text-ink">
                          Ask {patient?.name ?? ''} for their age, gender, city
                        </p>
                        <button
                          type="button"
                          onClick={() => setAskDismissed(true)}
                          className="text-xs text-ink-muted hover:underline"
                        >
                          Not now
                        </button>
                      </div>
                      <div className="mt-2 grid grid-cols-3 gap-2">
                        <input
                          aria-label="Age"
                          placeholder="Age"
                          inputMode="numeric"
                          value={details.age}
                          onChange={(e) =>
                            setDetails({
                              ...details,
                              age: e.target.value.replace(/\D/g, '').slice(0, 2),
                            })
                          }
                          className="rounded-lg border border-gray-300 px-2 py-1"
                        />
                        <select
                          aria-label="Gender"
                          value={details.gender}
                          onChange={(e) => setDetails({ ...details, gender: e.target.value })}
                          className="rounded-lg border border-gray-300 px-1 py-1"
                        >
                          <option value="">Gender</option>
                          <option value="male">Male</option>
                          <option value="female">Female</option>
                          <option value="other">Other</option>
                        </select>
                        <input
                          aria-label="City"
                          placeholder="City"
                          value={details.city}
                          onChange={(e) => setDetails({ ...details, city: e.target.value })}
                          className="rounded-lg border border-gray-300 px-2 py-1"
                        />
                      </div>
                    </div>
                  )}
                  {phone && (
                    <div className="flex gap-2">
                      <a
                        href={`tel:${phone}`}
                        className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-gray-300 py-1.5 text-sm"
                      >
                        <Phone aria-hidden="true" className="h-4 w-4" /> Call
                      </a>
                      <a
                        href={reminderLink(appointment, phone, clinic.name)}
                        target="_blank"
                        rel="noopener noreferrer"
                        className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-gray-300 py-1.5 text-sm"
                      >
                        <MessageCircle aria-hidden="true" className="h-4 w-4" /> Remind
                      </a>
                    </div>
                  )}
                </div>
              )}
            </div>
            <div className="flex shrink-0 flex-col gap-2 border-t border-gray-100 px-4 pt-3 pb-4">
              {closedStatus ? (
                rights.canEdit && (
                  <Action
                    icon={<RotateCcw aria-hidden="true" className="h-4 w-4" />}
                    label="Reopen appointment"
                    disabled={busy}
                    onClick={() => void run(() => actions.reopen(appointment))}
                  />
                )
              ) : (
                <>
                  <div className="flex gap-2">
                    {status === 'pending' && rights.canEdit && (
                      <Action
                        primary
                        icon={<CheckCircle2 aria-hidden="true" className="h-4 w-4" />}
                        label="Confirmed"
                        disabled={busy}
                        onClick={() => void run(() => actions.confirm(appointment))}
                      />
                    )}
                    {patientId && (
                      <Action
                        primary
                        icon={<Play aria-hidden="true" className="h-4 w-4" />}
                        label="Start visit"
                        onClick={() => {
                          props.onStartVisit(patientId);
                          close();
                        }}
                      />
                    )}
                  </div>
                  {rights.canEdit && (
                    <div className="flex gap-2">
                      <Action
                        icon={<Pencil aria-hidden="true" className="h-4 w-4" />}
                        label="Edit"
                        onClick={() => {
                          props.onEdit(appointment);
                          close();
                        }}
                      />
                      <Action
                        label="No show"
                        disabled={busy}
                        onClick={() => void run(() => actions.noShow(appointment))}
                      />
                      <Action label="Cancel" onClick={() => setCancelling(true)} />
                    </div>
                  )}
                </>
              )}
              <div className="flex gap-2">
                {rights.canBook && (
                  <Action
                    icon={<CalendarPlus aria-hidden="true" className="h-4 w-4" />}
                    label="Book again"
                    onClick={() => {
                      props.onBookAgain(appointment);
                      close();
                    }}
                  />
                )}
                {patientId && (
                  <Action
                    label="Patient file"
                    trailingIcon={<FileText aria-hidden="true" className="h-4 w-4" />}
                    onClick={() => {
                      props.onPatientFile(patientId);
                      close();
                    }}
                  />
                )}
              </div>
            </div>
          </>
        )}
      </div>
    </div>,
    document.body,
  );
}

function HistoryBlock({
  appointment,
  history,
  doctorName,
  when,
  onBill,
}: {
  appointment: Appointment;
  history: PatientHistory;
  doctorName: string | null;
  when: string;
  onBill(): void;
}) {
  const source = (appointment.source ?? '').toUpperCase();
  if (history.visitCount > 1) {
    const last = history.lastVisit;
    const lastText = last ? `${formatShortDate(last.date)} · ${formatTime12h(last.time)}` : '—';
    const due = history.amountDue;
    return (
      <div className="mt-3 flex flex-col gap-2 text-sm">
        <dl className="grid grid-cols-2 gap-x-3 gap-y-1.5">
          <Item term="Patient ID">{history.patientNumber}</Item>
          <Item
            term={
              <>
                <Stethoscope aria-hidden="true" className="inline h-3 w-3" /> Visits
              </>
            }
          >
            {history.visitCount}
          </Item>
          <Item term="Last visit">{lastText}</Item>
          <Item
            term={
              <>
                <FileText aria-hidden="true" className="inline h-3 w-3" /> Treatment
              </>
            }
          >
            {last?.notes || appointment.notes || '—'}
          </Item>
          <Item term="This visit">{when}</Item>
          <Item term="Source">{source}</Item>
          {history.city && (
            <Item
              term={
                <>
                  <MapPin aria-hidden="true" className="inline h-3 w-3" /> City
                </>
              }
            >
              {history.city}
            </Item>
          )}
        </dl>
        <div className="flex items-center justify-between rounded-xl bg-gray-50 p-3">
          <div>
            <p className="text-xs text-ink-muted">Payment due</p>
            {due === null ? (
              <p className="font-semibold text-ink">No invoices</p>
            ) : (
              <p className={`font-semibold ${due > 0 ? 'text-red-600' : 'text-ink'}`}>
                {formatRupeesWhole(due)}
              </p>
            )}
          </div>
          {due !== null && due > 0 && (
            <button
              type="button"
              onClick={onBill}
              className="flex items-center gap-1 rounded-lg bg-brand-900 px-3 py-1.5 text-xs font-semibold text-white"
            >
              <Wallet aria-hidden="true" className="h-3.5 w-3.5" /> Bill and collect
            </button>
          )}
        </div>
      </div>
    );
  }
  return (
    <dl className="mt-3 grid grid-cols-2 gap-x-3 gap-y-1.5 text-sm">
      <Item term="Doctor">{doctorLine(doctorName)}</Item>
      <Item term="When">{when}</Item>
      <Item term="Last visit">First visit</Item>
      <Item term="Source">{source}</Item>
      {appointment.notes && <Item term="Note">{appointment.notes}</Item>}
    </dl>
  );
}

function Item({ term, children }: { term: ReactNode; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <dt className="text-xs text-ink-muted">{term}</dt>
      <dd className="truncate font-medium text-ink">{children}</dd>
    </div>
  );
}

function Action({
  label,
  icon,
  trailingIcon,
  primary,
  disabled,
  onClick,
}: {
  label: string;
  icon?: ReactNode;
  trailingIcon?: ReactNode;
  primary?: boolean;
  disabled?: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className={`flex flex-1 items-center justify-center gap-1 rounded-lg px-3 py-1.5 text-sm font-medium disabled:opacity-60 ${
        primary ? 'bg-brand-900 text-white' : 'border border-gray-300 text-ink hover:bg-gray-50'
      }`}
    >
      {icon}
      {label}
      {trailingIcon}
    </button>
  );
}
