import { CalendarDays } from 'lucide-react';
import { useId, useMemo, useState, type FormEvent } from 'react';
import { useSearch } from '../foundation/backend/useSearch';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { ModalForm } from '../foundation/ui/ModalForm';
import { SubmitButton } from '../foundation/ui/SubmitButton';
import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import { searchPatients } from './appointmentsData';
import {
  busyForForm,
  dateFromKey,
  digitsOnly,
  isDayDisabled,
  offersFor,
  type BookingFormState,
  type BookingValues,
  type PatientRecord,
} from './bookingModel';
import { addMonths } from './calendarModel';
import { MiniMonth } from './MiniMonth';
import { saveBooking, type SaveContext } from './saveBooking';
import { toLocalDateKey, type OperatingHours } from './slotEngine';
import { useBusyAppointments, type BusyTimes } from './useBusyAppointments';
import { withDoctorTitle } from '../foundation/ui/doctorTitle';
import { SectionLoader } from '../foundation/ui/Spinner';

const SEARCH_DELAY_MS = 250;

export interface BookingFormProps {
  initial: BookingFormState;
  hours: OperatingHours;
  context: SaveContext;
  onClose(): void;
  onSaved(): void;
}

const GENDERS = [
  { value: '', label: 'Select...' },
  { value: 'female', label: 'Female' },
  { value: 'male', label: 'Male' },
  { value: 'other', label: 'Other' },
];

export function BookingForm({ initial, hours, context, onClose, onSaved }: BookingFormProps) {
  const [form, setForm] = useState(initial);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const { values, editing, patientId, timeMode, duration } = form;
  const today = useMemo(() => new Date(), []);

  const set = (changes: Partial<BookingValues>, rest: Partial<BookingFormState> = {}) =>
    setForm((current) => ({ ...current, ...rest, values: { ...current.values, ...changes } }));

  const booked = useBusyAppointments(
    context.clinicId,
    values.doctor_id,
    values.date,
    toLocalDateKey(today),
  );
  const busyList = useMemo(
    () => busyForForm(booked.rows, editing?.id ?? null),
    [booked.rows, editing],
  );
  const offers = useMemo(
    () => offersFor(hours, values.date, values.doctor_id, duration, busyList),
    [hours, values.date, values.doctor_id, duration, busyList],
  );

  // Patient suggestions 250 ms after the last change, for a new booking not yet tied to one.
  const searchRoot = !editing && !patientId ? context.rootClinicId : null;
  const suggestions = useSearch(
    values.name,
    (text) => (searchRoot ? searchPatients(searchRoot, text) : null),
    [searchRoot],
    { minLength: 2, delayMs: SEARCH_DELAY_MS },
  );
  const suggested = suggestions.status === 'data' ? suggestions.data : [];

  // Escape puts away the suggestions or the date picker before the dialog, keeping the form.
  useEscapeToClose(suggestions.clear, suggested.length > 0 || suggestions.status === 'failed');
  useEscapeToClose(() => setPickerOpen(false), pickerOpen);

  const choose = (patient: PatientRecord) => {
    suggestions.clear();
    set(
      {
        name: patient.name ?? '',
        phone: patient.phone ?? '',
        age: patient.age != null ? String(patient.age) : '',
        gender: patient.gender ?? '',
      },
      { patientId: patient.id },
    );
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    try {
      const message = await saveBooking(form, context);
      if (message) setError(message);
      else onSaved();
    } catch (unexpected) {
      console.error('Appointment submit failed:', unexpected);
      setError(
        (unexpected instanceof Error && unexpected.message) ||
          'Something unexpected went wrong. Please try again.',
      );
    } finally {
      setBusy(false);
    }
  };

  const chosenDate = dateFromKey(values.date);
  const doctorOptions = [
    { value: '', label: 'Unassigned' },
    ...context.doctors.map((d) => ({ value: d.id, label: withDoctorTitle(d.name) })),
  ];

  return (
    <Modal open onClose={onClose} title={editing ? 'Edit Appointment' : 'New Appointment'}>
      <ModalForm onSubmit={submit}>
        <FormField
          field={{
            label: 'Patient Name',
            value: values.name,
            required: true,
            placeholder: 'Type to search existing patients, or enter a new name',
            onChange: (name) => set({ name }, { patientId: null }),
          }}
        >
          {!editing && patientId && (
            <p className="text-xs text-ink-muted">
              Existing patient selected —{' '}
              <button
                type="button"
                className="font-medium text-brand-700 underline"
                onClick={() => set({ phone: '', age: '', gender: '' }, { patientId: null })}
              >
                change
              </button>
            </p>
          )}
          {!editing && !patientId && suggestions.status === 'failed' && (
            <ReadFailed
              message={`Could not search patients: ${suggestions.message}`}
              onRetry={suggestions.retry}
            />
          )}
          {!editing && !patientId && suggested.length > 0 && (
            <ul className="flex flex-col rounded-lg border border-gray-200">
              {suggested.map((p) => (
                <li key={p.id}>
                  <button
                    type="button"
                    onClick={() => choose(p)}
                    className="flex w-full justify-between px-3 py-2 text-left text-sm hover:bg-gray-50"
                  >
                    <span>{p.name}</span>
                    <span className="text-ink-muted">{p.phone}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </FormField>
        <FormField
          field={{
            label: 'WhatsApp Number',
            value: values.phone,
            required: true,
            type: 'tel',
            placeholder: '10 digit number',
            onChange: (phone) => set({ phone: digitsOnly(phone, 10) }),
          }}
        />
        <div className="grid grid-cols-2 gap-3">
          <FormField
            field={{
              label: 'Age',
              value: values.age,
              required: true,
              type: 'number',
              placeholder: 'Age',
              onChange: (age) => set({ age: age.slice(0, 2) }),
            }}
          />
          <FormField
            field={{
              label: 'Gender',
              value: values.gender,
              required: true,
              options: GENDERS,
              disabled: Boolean(editing || patientId),
              onChange: (gender) => set({ gender }),
            }}
          />
        </div>
        <FormField
          field={{
            label: 'Doctor',
            value: values.doctor_id,
            required: true,
            options: doctorOptions,
            onChange: (doctor_id) => set({ doctor_id, time: '' }),
          }}
        />
        <fieldset className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <legend className="text-sm font-medium text-ink">Date &amp; Time</legend>
            <button
              type="button"
              className="text-xs font-medium text-brand-700 hover:underline"
              onClick={() =>
                set({ time: '' }, { timeMode: timeMode === 'available' ? 'custom' : 'available' })
              }
            >
              {timeMode === 'available'
                ? 'Enter a custom time instead'
                : 'Choose from calendar instead'}
            </button>
          </div>
          <div className="flex flex-col gap-1.5">
            <span className="text-sm font-medium text-ink" id="booking-date-label">
              Date
            </span>
            <button
              type="button"
              aria-labelledby="booking-date-label booking-date-value"
              aria-expanded={pickerOpen}
              onClick={() => setPickerOpen((open) => !open)}
              className="flex items-center gap-2 rounded-lg border border-gray-300 px-3 py-2 text-left text-sm"
            >
              <CalendarDays aria-hidden="true" className="h-4 w-4 text-gray-400" />
              <span id="booking-date-value">
                {chosenDate
                  ? chosenDate.toLocaleDateString('en-IN', {
                      weekday: 'short',
                      month: 'short',
                      day: 'numeric',
                    })
                  : 'Select a date'}
              </span>
            </button>
            {pickerOpen && (
              <div className="rounded-lg border border-gray-200 p-3">
                <MiniMonth
                  month={form.pickerMonth}
                  selected={chosenDate}
                  today={today}
                  onStep={(direction) =>
                    setForm((current) => ({
                      ...current,
                      pickerMonth: addMonths(current.pickerMonth, direction),
                    }))
                  }
                  mark={(day) =>
                    isDayDisabled(day, today, hours, values.doctor_id, duration, busyList)
                  }
                  onPick={(day) => {
                    set({ date: toLocalDateKey(day), time: '' });
                    setPickerOpen(false);
                  }}
                />
              </div>
            )}
          </div>
          <TimeChoice
            mode={timeMode}
            values={values}
            booked={booked.state}
            offers={offers}
            onPick={(time) => set({ time })}
          />
        </fieldset>
        <FormField
          field={{
            label: 'Notes',
            value: values.notes,
            voice: true,
            placeholder: 'Reason for visit...',
            onChange: (notes) => set({ notes }),
          }}
        />
        {error && (
          <p role="alert" className="rounded-lg bg-red-50 px-3 py-2 text-sm text-red-700">
            {error}
          </p>
        )}
        <SubmitButton busy={busy} label={editing ? 'Save Changes' : 'Book Appointment'} />
      </ModalForm>
    </Modal>
  );
}

function TimeChoice({
  mode,
  values,
  booked,
  offers,
  onPick,
}: {
  mode: BookingFormState['timeMode'];
  values: BookingValues;
  booked: BusyTimes['state'];
  offers: ReturnType<typeof offersFor>;
  onPick(time: string): void;
}) {
  const id = useId();
  if (mode === 'custom') {
    return (
      <div className="flex flex-col gap-1.5">
        <label htmlFor={id} className="text-sm font-medium text-ink">
          Select Time
        </label>
        <input
          id={id}
          type="time"
          step={1800}
          required
          value={values.time}
          onChange={(event) => onPick(event.target.value)}
          className="rounded-lg border border-gray-300 px-3 py-2 text-sm"
        />
      </div>
    );
  }
  let body;
  if (!values.doctor_id) {
    body = <p className="text-sm text-ink-muted">Select a doctor first to see available times.</p>;
  } else if (!values.date) {
    body = <p className="text-sm text-ink-muted">Pick a date above to see available times.</p>;
  } else if (booked === 'loading') {
    body = (
      <SectionLoader size="line" className="text-sm text-ink-muted">
        Loading available times…
      </SectionLoader>
    );
  } else if (booked === 'failed') {
    body = (
      <p role="alert" className="text-sm text-red-700">
        Could not load the booked times, so no time is offered. Close the form and try again.
      </p>
    );
  } else if (offers.starts.length > 0) {
    body = (
      <div className="grid grid-cols-4 gap-2">
        {offers.starts.map((start) => (
          <button
            key={start}
            type="button"
            aria-pressed={values.time === start}
            onClick={() => onPick(start)}
            className={`rounded-lg border px-2 py-1.5 text-sm ${
              values.time === start
                ? 'border-brand-900 bg-brand-900 text-white'
                : 'border-gray-300 hover:bg-gray-50'
            }`}
          >
            {start}
          </button>
        ))}
      </div>
    );
  } else if (offers.next) {
    const day = offers.next.date.toLocaleDateString('en-IN', { month: 'short', day: 'numeric' });
    body = (
      <p className="text-sm text-ink-muted">
        No slots this day. Next available: {day} at {offers.next.time}.
      </p>
    );
  } else {
    body = <p className="text-sm text-ink-muted">No slots available on this date.</p>;
  }
  return (
    <div role="group" aria-label="Select Time" className="flex flex-col gap-1.5">
      <span className="text-sm font-medium text-ink">Select Time</span>
      {body}
    </div>
  );
}
