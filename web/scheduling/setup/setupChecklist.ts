// The clinic's set-up steps, worked out from what the backend holds. Pure: the hook reads
// the rows and hands them in.
import type { SettingsSection } from '../../foundation/shell/appPaths';

export interface SetupTarget {
  section: SettingsSection;
  /** A tab of the clinic details section. */
  tab?: string;
  /** A view of the staff section. */
  staffView?: string;
}

export type SetupKey =
  | 'logo'
  | 'master_password'
  | 'document_appearance'
  | 'basics'
  | 'operating_hours'
  | 'treatments'
  | 'team'
  | 'location'
  | 'recovery_contact';

export interface SetupItem {
  key: SetupKey;
  label: string;
  done: boolean;
  description: string;
  target: SetupTarget;
}

/** What the checks look at; null where a read failed or found nothing. */
export interface SetupFacts {
  settings: Record<string, unknown> | null;
  staffCount: number | null;
  hasProcedure: boolean;
  hasMasterPassword: boolean;
}

export const SETUP_COLUMNS =
  'logo_url, clinic_name, phone, address, operating_hours, accent_color, recovery_email_verified, location_lat, location_lng';

function filled(value: unknown): boolean {
  return typeof value === 'string' && value.trim() !== '';
}

function isSet(value: unknown): boolean {
  return value !== null && value !== undefined && value !== '';
}

function hasKeys(value: unknown): boolean {
  return typeof value === 'object' && value !== null && Object.keys(value).length > 0;
}

/** The nine steps, in the order they are done in. */
export function setupItems(facts: SetupFacts): SetupItem[] {
  const s = facts.settings ?? {};
  const item = (
    key: SetupKey,
    label: string,
    done: boolean,
    description: string,
    target: SetupTarget,
  ): SetupItem => ({ key, label, done, description, target });
  return [
    item(
      'logo',
      'Clinic logo',
      filled(s.logo_url),
      'Without one, documents fall back to your initials.',
      {
        section: 'clinic_details',
        tab: 'basic',
      },
    ),
    item(
      'master_password',
      'Set your master password',
      facts.hasMasterPassword,
      'The six digits asked for before a delete nothing can undo.',
      { section: 'verification' },
    ),
    item(
      'document_appearance',
      'Document appearance',
      filled(s.accent_color),
      'Pick a layout and choose what prints on it.',
      { section: 'print_layout' },
    ),
    item(
      'basics',
      'Clinic name, phone and address',
      filled(s.clinic_name) && filled(s.phone) && filled(s.address),
      'The identity shown across the app and on your documents.',
      { section: 'clinic_details', tab: 'basic' },
    ),
    item(
      'operating_hours',
      'Operating hours',
      hasKeys(s.operating_hours),
      'When patients can book — shown on your public booking page.',
      { section: 'clinic_details', tab: 'timings' },
    ),
    item(
      'treatments',
      'Treatments and prices',
      facts.hasProcedure,
      'What you offer and what it costs, used across billing.',
      { section: 'treatments' },
    ),
    item(
      'team',
      'Invite your team',
      (facts.staffCount ?? 0) > 1,
      'Add the people who work here and what they can access.',
      { section: 'staff' },
    ),
    item(
      'location',
      'Set your clock-in location',
      isSet(s.location_lat) && isSet(s.location_lng),
      'Where staff must be nearby to clock in for the day.',
      { section: 'staff', staffView: 'location' },
    ),
    item(
      'recovery_contact',
      'Verify a recovery contact',
      s.recovery_email_verified === true,
      'How you get back in if you lose access.',
      { section: 'verification' },
    ),
  ];
}

export interface SetupProgress {
  doneCount: number;
  total: number;
  percent: number;
}

export function setupProgress(items: readonly SetupItem[]): SetupProgress {
  const doneCount = items.filter((item) => item.done).length;
  const total = items.length;
  return { doneCount, total, percent: total === 0 ? 0 : Math.round((doneCount / total) * 100) };
}

/** The steps left first, then the done ones, each group in step order. */
export function itemsForDialog(items: readonly SetupItem[]): SetupItem[] {
  return [...items.filter((item) => !item.done), ...items.filter((item) => item.done)];
}
