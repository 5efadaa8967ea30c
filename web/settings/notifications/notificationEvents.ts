export type EventTag = 'Doctor' | 'Auto' | 'Patient';

export const TAGS: Readonly<Record<EventTag, { label: EventTag; emoji: string; color: string }>> = {
  Doctor: {
    label: 'Doctor',
    emoji: '🏆',
    color: 'bg-blue-50 text-blue-700 dark:bg-blue-950 dark:text-blue-300',
  },
  Auto: {
    label: 'Auto',
    emoji: '🤖',
    color: 'bg-violet-50 text-violet-700 dark:bg-violet-950 dark:text-violet-300',
  },
  Patient: {
    label: 'Patient',
    emoji: '🧑⚕️',
    color: 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300',
  },
};

export interface NotificationEvent {
  key: string;
  event: string;
  tag: EventTag;
}

/** The events a clinic can switch, in the order the preferences list them. */
export const NOTIFICATION_EVENTS: readonly NotificationEvent[] = [
  { key: 'doctor_daily_summary', event: 'Doctor Daily Summary', tag: 'Doctor' },
  { key: 'weekly_report', event: 'Weekly Report', tag: 'Auto' },
  { key: 'monthly_report', event: 'Monthly Report', tag: 'Auto' },
  { key: 'receipt_notification', event: 'Receipt Notification', tag: 'Patient' },
  { key: 'payment_reminder', event: 'Payment Reminder', tag: 'Patient' },
  { key: 'appointment_booked', event: 'Appointment Booked', tag: 'Patient' },
  { key: 'appointment_confirmed', event: 'Appointment Confirmed', tag: 'Patient' },
  { key: 'invoice_sent', event: 'Invoice Sent', tag: 'Patient' },
  { key: 'prescription_sent', event: 'Prescription Sent', tag: 'Patient' },
  { key: 'appointment_reminder', event: 'Appointment Reminder (1 day before)', tag: 'Patient' },
  {
    key: 'appointment_reminder_today',
    event: 'Appointment Reminder (2 hours before)',
    tag: 'Patient',
  },
  { key: 'google_review_request', event: 'Google Review Request', tag: 'Patient' },
  { key: 'consent_form_notification', event: 'Consent Form Notification', tag: 'Patient' },
  { key: 'custom_range_report', event: 'Selected-Dates Report', tag: 'Doctor' },
  { key: 'doctor_appointment_alert', event: 'Doctor Appointment Alert', tag: 'Doctor' },
  { key: 'new_online_booking_alert', event: 'New Online Booking Alert (Clinic)', tag: 'Doctor' },
];

/** Messages that reach owners without a user sending them; listed for testing only. */
export const AUTOMATED_NOTIFICATIONS: readonly { event: string; code: string }[] = [
  { event: 'Welcome Message', code: 'welcome_message' },
  { event: 'Weekly Report', code: 'weekly_report' },
  { event: 'Monthly Report', code: 'monthly_report' },
];

/** Every event on, then each stored row's choice. */
export function enabledFromRows(
  rows: readonly { event_key: string; whatsapp_enabled: boolean | null }[],
): Record<string, boolean> {
  const enabled: Record<string, boolean> = Object.fromEntries(
    NOTIFICATION_EVENTS.map(({ key }) => [key, true]),
  );
  for (const row of rows) {
    if (Object.hasOwn(enabled, row.event_key) && typeof row.whatsapp_enabled === 'boolean') {
      enabled[row.event_key] = row.whatsapp_enabled;
    }
  }
  return enabled;
}

/** The rows a save writes: one per event. */
export function preferenceRows(
  clinicId: string,
  enabled: Readonly<Record<string, boolean>>,
  now: Date,
) {
  return NOTIFICATION_EVENTS.map(({ key }) => ({
    clinic_id: clinicId,
    event_key: key,
    whatsapp_enabled: enabled[key] ?? true,
    email_enabled: false,
    updated_at: now.toISOString(),
  }));
}

const SAMPLE_CONTACT = '9876543210';
const SAMPLE_MAP_LINK = 'https://maps.google.com/?q=Veltrano+Dental+Clinic';
const SAMPLE_REVIEW_LINK = 'https://g.page/r/veltrano-sample/review';

/** The variables every test message is sent with; `origin` is the web client's address. */
export function notificationTestVariables(
  eventKey: string,
  now: Date,
  origin: string,
): Record<string, string> {
  const variables: Record<string, string> = {
    patient_name: 'Test Patient',
    clinic_name: 'Your Clinic',
    doctor_name: 'Test',
    staff_name: 'Test Staff',
    amount: '100',
    date: now.toLocaleDateString('en-GB'),
    time: '10:00 AM',
    link: origin,
    invoice_number: 'TEST-001',
    document_name: 'Test Document',
    balance: '0',
    contact_number: SAMPLE_CONTACT,
    location_link: SAMPLE_MAP_LINK,
    review_link: SAMPLE_REVIEW_LINK,
    consent_form_link: `${origin}/paperwork`,
    login_link: origin,
    patients_seen: '10',
    revenue_collected: '5,000',
    appointments_scheduled: '7',
    month: now.toLocaleDateString('en-GB', { month: 'long', year: 'numeric' }),
    date_range: '12th - 17th',
    new_patients: '19',
    total_appointments: '10',
    total_revenue: '5,000',
  };
  if (eventKey === 'invoice_sent' || eventKey === 'prescription_sent') {
    variables.header_document_url = `${origin}/sample-document.pdf`;
    variables.header_filename =
      eventKey === 'invoice_sent' ? 'Sample_Invoice.pdf' : 'Sample_Prescription.pdf';
  }
  return variables;
}
