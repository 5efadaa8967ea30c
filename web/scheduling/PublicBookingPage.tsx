import { CalendarDays, Clock, MessageCircle, Phone } from 'lucide-react';
import { useId, useState, type CSSProperties, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { sendNotification } from '../foundation/notifications/sendNotification';
import type { PublicBookingPageProps } from '../foundation/shell/pageProps';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { BookingConfirmation } from './publicBooking/BookingConfirmation';
import { BookingDatePicker } from './publicBooking/BookingDatePicker';
import {
  couponApplies,
  dateFromKey,
  formatChosenDate,
  isAfterCampaign,
} from './publicBooking/bookingCalendar';
import {
  ageDigits,
  bookingArguments,
  bookingMessages,
  bookingProblem,
  bookingProblems,
  EMPTY_FORM,
  phoneDigits,
  type BookingField,
  type BookingForm,
  type Gender,
} from './publicBooking/bookingRequest';
import { BookingTimes } from './publicBooking/BookingTimes';
import { CouponSection } from './publicBooking/CouponSection';
import { PUBLIC_DURATION_MINUTES } from './publicBooking/publicFreeStarts';
import { useBookingClinic } from './publicBooking/useBookingClinic';
import { useCouponCheck } from './publicBooking/useCouponCheck';
import { useFreeStarts } from './publicBooking/useFreeStarts';

const FIELD =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-gray-900 focus:border-[#03174f] focus:ring-2 focus:ring-[#03174f]/20 focus:outline-none';
const LABEL = 'flex items-center gap-1.5 text-sm font-medium text-gray-800';
const SECTION_TITLE = 'text-xs font-semibold tracking-wide text-gray-500';
const MAIN_BUTTON =
  'mt-4 flex w-full items-center justify-center gap-2 rounded-xl px-4 py-3 text-sm font-semibold text-white shadow-sm disabled:cursor-not-allowed disabled:opacity-60';
const GRADIENT = 'bg-gradient-to-r from-brand-900 to-accent-600';

/** Where a patient books a visit with a clinic through its link, without signing in. */
export function PublicBookingPage({ slug }: PublicBookingPageProps) {
  const booking = useBookingClinic(slug);
  const { clinic, campaign } = booking;
  const [form, setForm] = useState<BookingForm>(EMPTY_FORM);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [couponTicked, setCouponTicked] = useState(false);
  const [couponCode, setCouponCode] = useState('');
  const [formError, setFormError] = useState('');
  // From the first try on, each field shows its own problem until it is put right.
  const [checked, setChecked] = useState(false);
  const [busy, setBusy] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const [today] = useState(() => new Date());
  const free = useFreeStarts(clinic, form.date, PUBLIC_DURATION_MINUTES);
  const couponCheck = useCouponCheck(slug, couponTicked, couponCode);
  const ids = { name: useId(), age: useId(), gender: useId(), phone: useId(), notes: useId() };
  const errorIdBase = useId();

  if (booking.loading) {
    return <SectionLoader size="window" className="text-[#03174f]" />;
  }
  if (!clinic) {
    return (
      <div className="flex min-h-screen items-center justify-center bg-gray-50 p-6">
        <p className="max-w-sm text-center text-gray-700">{booking.error ?? 'Clinic not found.'}</p>
      </div>
    );
  }

  const chosenDate = dateFromKey(form.date);
  const showCoupon = couponApplies(campaign, chosenDate);
  const change = (values: Partial<BookingForm>) =>
    setForm((current) => ({ ...current, ...values }));
  const forgetCoupon = () => {
    setCouponTicked(false);
    setCouponCode('');
  };

  const chooseDate = (dateKey: string) => {
    change({ date: dateKey, time: '' });
    setPickerOpen(false);
    const day = dateFromKey(dateKey);
    if (couponTicked && !couponApplies(campaign, day)) forgetCoupon();
  };

  const tickCoupon = (ticked: boolean) => {
    setCouponTicked(ticked);
    setCouponCode('');
    if (ticked && chosenDate && isAfterCampaign(chosenDate, campaign))
      change({ date: '', time: '' });
  };

  const coupon = {
    ticked: couponTicked,
    code: couponCode,
    valid: couponCheck.validity === 'valid',
  };

  const problems = checked ? bookingProblems(form, coupon) : {};
  const errorId = (field: BookingField) => `${errorIdBase}-${field}`;
  const invalid = (field: BookingField) =>
    problems[field] ? { 'aria-invalid': true, 'aria-describedby': errorId(field) } : {};
  const fieldError = (field: BookingField) =>
    problems[field] && (
      <p id={errorId(field)} role="alert" className="text-sm text-red-700">
        {problems[field]}
      </p>
    );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setChecked(true);
    setFormError('');
    if (bookingProblem(form, coupon)) return;
    setBusy(true);
    setFormError('');
    const { error } = await backendClient.rpc(
      'create_public_booking',
      bookingArguments(clinic, form, coupon, campaign),
    );
    setBusy(false);
    if (error) {
      setFormError(error.message);
      return;
    }
    const code = couponCode.trim();
    if (couponTicked && code) {
      void backendClient.rpc('redeem_privilege_coupon', {
        p_slug: slug,
        p_code: code,
        p_name: form.name,
        p_phone: form.phone,
      });
    }
    setConfirmed(true);
    for (const message of bookingMessages(clinic, booking.alertPhone, form, coupon)) {
      void sendNotification(
        clinic.clinic_id,
        message.eventKey,
        message.recipient,
        message.variables,
      );
    }
  };

  const buttonStyle: CSSProperties = booking.color ? { backgroundColor: booking.color } : {};
  const buttonClass = `${MAIN_BUTTON} ${booking.color ? '' : GRADIENT}`;
  const logo = booking.logo ?? clinic.logo_url;

  return (
    <div className="min-h-screen bg-gray-50 px-4 py-8">
      <div className="mx-auto w-full max-w-md rounded-2xl bg-white p-6 shadow-lg">
        <header className="flex items-center gap-3">
          {logo ? (
            <img
              src={logo}
              alt={clinic.clinic_name}
              className="h-14 w-14 rounded-xl object-contain"
            />
          ) : (
            <div className="flex h-14 w-14 items-center justify-center rounded-xl bg-[#03174f] text-xl font-bold text-white">
              {clinic.clinic_name.charAt(0)}
            </div>
          )}
          <div className="min-w-0">
            <h1 className="truncate text-lg font-bold text-gray-900">{clinic.clinic_name}</h1>
            {clinic.tagline && <p className="text-sm text-gray-500">{clinic.tagline}</p>}
          </div>
        </header>

        {clinic.phone && (
          <a
            href={`tel:${clinic.phone}`}
            className="mt-4 flex items-center justify-between rounded-xl bg-gray-50 px-4 py-3 text-sm"
          >
            <span className="flex items-center gap-2 text-gray-600">
              <Phone aria-hidden="true" className="h-4 w-4" />
              Need help? Call directly
            </span>
            <span className="font-semibold text-gray-900">{clinic.phone}</span>
          </a>
        )}

        <form onSubmit={submit} className="mt-6 flex flex-col gap-5">
          <h2 className="text-xl font-bold text-gray-900">Book an Appointment</h2>

          <section className="flex flex-col gap-3">
            <h3 className={SECTION_TITLE}>PERSONAL INFORMATION</h3>
            <div className="flex flex-col gap-1.5">
              <label htmlFor={ids.name} className={LABEL}>
                Full Name *
              </label>
              <input
                id={ids.name}
                required
                value={form.name}
                placeholder="Enter your full name"
                onChange={(event) => change({ name: event.target.value })}
                className={FIELD}
                {...invalid('name')}
              />
              {fieldError('name')}
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div className="flex flex-col gap-1.5">
                <label htmlFor={ids.age} className={LABEL}>
                  Age *
                </label>
                <input
                  id={ids.age}
                  type="number"
                  inputMode="numeric"
                  min={0}
                  max={99}
                  required
                  value={form.age}
                  onChange={(event) => change({ age: ageDigits(event.target.value) })}
                  className={FIELD}
                  {...invalid('age')}
                />
                {fieldError('age')}
              </div>
              <div className="flex flex-col gap-1.5">
                <label htmlFor={ids.gender} className={LABEL}>
                  Gender
                </label>
                <select
                  id={ids.gender}
                  value={form.gender}
                  onChange={(event) => change({ gender: event.target.value as Gender })}
                  className={FIELD}
                >
                  <option value="">Select...</option>
                  <option value="Male">Male</option>
                  <option value="Female">Female</option>
                  <option value="Other">Other</option>
                </select>
              </div>
            </div>
            <div className="flex flex-col gap-1.5">
              <label htmlFor={ids.phone} className={LABEL}>
                <MessageCircle aria-hidden="true" className="h-4 w-4" />
                WhatsApp Number *
              </label>
              <input
                id={ids.phone}
                type="tel"
                inputMode="numeric"
                required
                value={form.phone}
                placeholder="10-digit number"
                onChange={(event) => change({ phone: phoneDigits(event.target.value) })}
                className={FIELD}
                {...invalid('phone')}
              />
              {fieldError('phone')}
            </div>
          </section>

          <section className="flex flex-col gap-3">
            <h3 className={SECTION_TITLE}>APPOINTMENT DETAILS</h3>
            <div className="flex flex-col gap-1.5">
              <span className={LABEL}>Date *</span>
              <button
                type="button"
                aria-expanded={pickerOpen}
                onClick={() => setPickerOpen((open) => !open)}
                className={`${FIELD} flex items-center gap-2 text-left`}
                {...invalid('date')}
              >
                <CalendarDays aria-hidden="true" className="h-4 w-4 text-gray-500" />
                {chosenDate ? formatChosenDate(chosenDate) : 'Select a date'}
              </button>
              {pickerOpen && (
                <BookingDatePicker
                  chosenKey={form.date}
                  today={today}
                  couponTicked={couponTicked}
                  campaign={campaign}
                  onChoose={chooseDate}
                />
              )}
              {fieldError('date')}
            </div>
            <div className="flex flex-col gap-1.5">
              <span className={LABEL}>
                <Clock aria-hidden="true" className="h-4 w-4" />
                Select Time *
              </span>
              <BookingTimes
                hasDate={chosenDate !== null}
                free={free}
                chosen={form.time}
                onChoose={(time) => change({ time })}
              />
              {fieldError('time')}
            </div>
            <div className="flex flex-col gap-1.5">
              <label htmlFor={ids.notes} className={LABEL}>
                Reason for Visit
              </label>
              <textarea
                id={ids.notes}
                rows={2}
                value={form.notes}
                placeholder="Tell us briefly why you're visiting..."
                onChange={(event) => change({ notes: event.target.value })}
                className={FIELD}
              />
            </div>
          </section>

          {campaign && showCoupon && (
            <CouponSection
              campaign={campaign}
              ticked={couponTicked}
              code={couponCode}
              check={couponCheck}
              onTick={tickCoupon}
              onCode={setCouponCode}
              error={problems.coupon}
            />
          )}

          <div>
            {formError && (
              <p role="alert" className="text-sm text-red-600">
                {formError}
              </p>
            )}
            <button type="submit" disabled={busy} style={buttonStyle} className={buttonClass}>
              {busy && <Spinner />}
              {busy ? 'Booking...' : 'Book Appointment'}
            </button>
          </div>
        </form>

        <p className="mt-6 text-center text-xs text-gray-500">Powered by Veltrano</p>
      </div>

      {confirmed && (
        <BookingConfirmation
          clinicName={clinic.clinic_name}
          buttonStyle={buttonStyle}
          buttonClass={buttonClass}
          onClose={() => {
            setConfirmed(false);
            change({ time: '' });
          }}
          onBookAnother={() => {
            setConfirmed(false);
            change({ time: '' });
            forgetCoupon();
          }}
        />
      )}
    </div>
  );
}
