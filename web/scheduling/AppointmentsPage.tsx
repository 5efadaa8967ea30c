import { ChevronLeft, ChevronRight, Link2, Plus } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { AppointmentsPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useToast } from '../foundation/ui/ToastProvider';
import { AppointmentPopover } from './AppointmentPopover';
import { loadPatient } from './appointmentsData';
import { BookingForm } from './BookingForm';
import { useBookingLink } from './useBookingLink';
import {
  bookingAgain,
  bookingAtCell,
  bookingForPatient,
  bookingToEdit,
  newBooking,
  type BookingFormState,
} from './bookingModel';
import {
  addMonths,
  calendarTitle,
  groupByDate,
  passesFilter,
  startOfDay,
  markedRange,
  stepDate,
  UNASSIGNED_KEY,
  viewRange,
  weekDays,
  type Appointment,
  type CalendarView,
  type DoctorFilter,
} from './calendarModel';
import { MonthView } from './MonthView';
import { NarrowAgenda } from './NarrowAgenda';
import type { Anchor } from './popoverModel';
import { SidePanel } from './SidePanel';
import { toLocalDateKey } from './slotEngine';
import { createStatusActions } from './statusActions';
import { TimeGrid } from './TimeGrid';
import { useAppointmentsData } from './useAppointmentsData';
import { useIsNarrow } from './useIsNarrow';

const VIEWS: { key: CalendarView; label: string }[] = [
  { key: 'month', label: 'Month' },
  { key: 'week', label: 'Week' },
  { key: 'day', label: 'Day' },
];

interface OpenPopover {
  appointment: Appointment;
  anchor: Anchor;
}

interface OpenForm {
  key: number;
  initial: BookingFormState;
}

function anchorOf(event: MouseEvent<HTMLElement>): Anchor {
  const rect = event.currentTarget.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, bottom: rect.bottom };
}

/** The clinic's booking calendar: month, week and day views, kept current live. */
export function AppointmentsPage({
  openNewOnMount,
  onOpenedNew,
  prefillPatientId,
  onPrefilledPatient,
  onNavigate,
}: AppointmentsPageProps) {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const { showToast } = useToast();
  const narrow = useIsNarrow();
  const [date, setDate] = useState(() => startOfDay(new Date()));
  const today = startOfDay(new Date());
  const [view, setView] = useState<CalendarView>('day');
  // Narrow screens show one day's cards under the month picker.
  const cardsView = narrow ? 'day' : view;
  const [filter, setFilter] = useState<DoctorFilter>({});
  // The month view's days are counted through the filter by the server: it is told the hidden.
  const hidden = useMemo(
    () => Object.keys(filter).filter((key) => filter[key] === false),
    [filter],
  );
  const month = cardsView === 'month';
  const data = useAppointmentsData(
    clinicId,
    viewRange(date, cardsView),
    month ? null : markedRange(date),
    month ? hidden : null,
  );
  const { appointments, marks, doctors, loading, clinic, hours, reload } = data;
  const [panelExpanded, setPanelExpanded] = useState(true);
  const [popover, setPopover] = useState<OpenPopover | null>(null);
  const [form, setForm] = useState<OpenForm | null>(null);
  const formCount = useRef(0);
  const bookingLink = useBookingLink(clinicId, data.slug, data.setSlug, showToast);
  const canBook = can('appointments', 'write');
  const canEdit = can('appointments', 'edit');

  const openForm = (initial: BookingFormState) => {
    formCount.current += 1;
    setForm({ key: formCount.current, initial });
  };

  // The shell's one-shot hand-overs: act once, then acknowledge.
  const handledNew = useRef(false);
  useEffect(() => {
    if (!openNewOnMount || handledNew.current) return;
    handledNew.current = true;
    openForm(newBooking(new Date()));
    onOpenedNew();
  }, [openNewOnMount, onOpenedNew]);

  const handledPrefill = useRef<string | null>(null);
  useEffect(() => {
    if (!prefillPatientId || handledPrefill.current === prefillPatientId) return;
    handledPrefill.current = prefillPatientId;
    void loadPatient(prefillPatientId).then((patient) => {
      openForm(bookingForPatient(patient, new Date()));
      onPrefilledPatient();
    });
  }, [prefillPatientId, onPrefilledPatient]);

  const shown = useMemo(
    () => groupByDate(appointments.filter((a) => passesFilter(a, filter, doctors))),
    [appointments, filter, doctors],
  );
  const markedDays = useMemo(
    () => new Set(marks.filter((m) => passesFilter(m, filter, doctors)).map((m) => m.date)),
    [marks, filter, doctors],
  );
  const appointmentsOf = (day: Date) => shown.get(toLocalDateKey(day)) ?? [];
  const monthDays = month ? data.monthDays : null;
  const hasAppointments = (day: Date) =>
    monthDays
      ? (monthDays.get(toLocalDateKey(day))?.count ?? 0) > 0
      : markedDays.has(toLocalDateKey(day));
  const counts = data.teamCounts;

  const actions = createStatusActions({
    clinicId,
    clinic,
    findLoaded: (id) => appointments.find((a) => a.id === id),
    reload,
    showError: (message) => showToast(message, 'error'),
  });

  const openPopover = (appointment: Appointment, event: MouseEvent<HTMLElement>) => {
    event.stopPropagation();
    setPopover({ appointment, anchor: anchorOf(event) });
  };

  const openDay = (day: Date) => {
    setDate(startOfDay(day));
    setView('day');
  };

  const bookAgain = async (appointment: Appointment) => {
    const patient = appointment.patient_id ? await loadPatient(appointment.patient_id) : null;
    openForm(bookingAgain(appointment, patient, new Date()));
  };

  const saveContext = { clinicId, rootClinicId, doctors, clinic };

  const overlays = (
    <>
      {form && (
        <BookingForm
          key={form.key}
          initial={form.initial}
          hours={hours}
          context={saveContext}
          onClose={() => setForm(null)}
          onSaved={() => {
            setForm(null);
            void reload();
          }}
        />
      )}
      {popover && (
        <AppointmentPopover
          key={popover.appointment.id}
          appointment={popover.appointment}
          anchor={popover.anchor}
          doctors={doctors}
          clinic={clinic}
          rights={{ canEdit, canBook }}
          actions={actions}
          onClose={() => setPopover(null)}
          onEdit={(a) => openForm(bookingToEdit(a))}
          onBookAgain={(a) => void bookAgain(a)}
          onStartVisit={(patientId) => onNavigate('patients', { patientId, action: 'startVisit' })}
          onPatientFile={(patientId) =>
            onNavigate('patients', { patientId, action: 'viewProfile' })
          }
          onBill={() => onNavigate('finance')}
        />
      )}
    </>
  );

  if (narrow) {
    return (
      <div>
        <NarrowAgenda
          date={date}
          today={today}
          loading={loading}
          failed={data.failed}
          appointments={appointmentsOf(date)}
          hasAppointments={hasAppointments}
          onPickDay={(day) => setDate(startOfDay(day))}
          onOpen={openPopover}
          onBook={canBook ? () => openForm(newBooking(new Date())) : undefined}
        />
        {overlays}
      </div>
    );
  }

  return (
    <div>
      <PageHeader
        title="Appointments"
        subtitle="Your clinic's booking calendar"
        onRefresh={() => void reload()}
        refreshing={loading}
        right={
          <>
            <button
              type="button"
              onClick={() => void bookingLink.copy()}
              className="flex items-center gap-2 rounded-lg border border-gray-200 bg-white px-3 py-2 text-sm font-medium text-ink hover:bg-gray-50"
            >
              <Link2 aria-hidden="true" className="h-4 w-4" />
              {bookingLink.copied ? 'Link Copied!' : 'Booking Link'}
            </button>
            {canBook && (
              <button
                type="button"
                onClick={() => openForm(newBooking(new Date()))}
                className="flex items-center gap-2 rounded-lg bg-brand-900 px-3 py-2 text-sm font-semibold text-white hover:bg-brand-800"
              >
                <Plus aria-hidden="true" className="h-4 w-4" />
                New
              </button>
            )}
          </>
        }
      />
      <div className="flex gap-6">
        <div className="min-w-0 flex-1">
          <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
            <div className="flex items-center gap-2">
              <button
                type="button"
                onClick={() => openDay(new Date())}
                className="rounded-lg border border-gray-200 bg-white px-3 py-1.5 text-sm font-medium"
              >
                Today
              </button>
              <button
                type="button"
                aria-label="Previous"
                onClick={() => setDate((d) => stepDate(d, view, -1))}
                className="rounded-lg border border-gray-200 bg-white p-1.5"
              >
                <ChevronLeft aria-hidden="true" className="h-4 w-4" />
              </button>
              <button
                type="button"
                aria-label="Next"
                onClick={() => setDate((d) => stepDate(d, view, 1))}
                className="rounded-lg border border-gray-200 bg-white p-1.5"
              >
                <ChevronRight aria-hidden="true" className="h-4 w-4" />
              </button>
              <h2 className="ml-2 text-lg font-semibold text-ink">{calendarTitle(date, view)}</h2>
            </div>
            <div
              role="group"
              aria-label="View"
              className="flex rounded-lg border border-gray-200 bg-white p-0.5"
            >
              {VIEWS.map((v) => (
                <button
                  key={v.key}
                  type="button"
                  aria-pressed={view === v.key}
                  onClick={() => setView(v.key)}
                  className={`rounded-md px-3 py-1 text-sm font-medium ${view === v.key ? 'bg-brand-900 text-white' : 'text-ink'}`}
                >
                  {v.label}
                </button>
              ))}
            </div>
          </div>
          {data.failed ? (
            <ReadFailed className="px-4 py-16" onRetry={() => void reload()}>
              <p>Could not load the appointments of these days.</p>
            </ReadFailed>
          ) : view === 'month' ? (
            <MonthView
              date={date}
              today={today}
              dayOf={(day) => monthDays?.get(toLocalDateKey(day)) ?? null}
              onDayClick={openDay}
              onAppointmentClick={openPopover}
            />
          ) : (
            <TimeGrid
              days={view === 'week' ? weekDays(date) : [date]}
              today={today}
              hours={hours}
              doctors={doctors}
              appointmentsOf={appointmentsOf}
              onCellClick={(day, time) => {
                if (canBook) openForm(bookingAtCell(day, time));
              }}
              onAppointmentClick={openPopover}
            />
          )}
        </div>
        <SidePanel
          date={date}
          today={today}
          expanded={panelExpanded}
          onToggle={() => setPanelExpanded((e) => !e)}
          onStepMonth={(direction) => setDate((d) => addMonths(d, direction))}
          onPickDay={openDay}
          hasAppointments={hasAppointments}
          doctors={doctors}
          filter={filter}
          counts={counts}
          teamFailed={data.teamFailed}
          onRetryTeam={() => void reload()}
          onFilterChange={(key, isShown) => setFilter((f) => ({ ...f, [key]: isShown }))}
          onHideAll={() =>
            setFilter(
              Object.fromEntries(
                [UNASSIGNED_KEY, ...doctors.map((d) => d.id)].map((k) => [k, false]),
              ),
            )
          }
        />
      </div>
      {overlays}
    </div>
  );
}
