import { ArrowLeft, MessageCircle, MoreVertical, Pencil, Phone } from 'lucide-react';
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { PatientAvatar } from '../foundation/ui/PatientAvatar';
import { capitalise, type PatientRow } from './patientRecords';
import { amount, shortDate } from './profileFormat';
import { Chip } from './profileUi';
import type { ProfileAppointments } from './useProfileAppointments';

export type ProfileTab = 'overview' | 'cases' | 'visits' | 'billing' | 'imaging' | 'documents';

export const PROFILE_TABS: readonly { key: ProfileTab; label: string }[] = [
  { key: 'overview', label: 'Overview' },
  { key: 'cases', label: 'Case Papers' },
  { key: 'visits', label: 'Visits' },
  { key: 'billing', label: 'Billing' },
  { key: 'imaging', label: 'Imaging' },
  { key: 'documents', label: 'Documents' },
];

export interface PatientProfileProps {
  patient: PatientRow;
  shownNumber: string;
  narrow: boolean;
  tab: ProfileTab;
  /** The newest visit's instant; null when there is none, undefined when the visits could not be read. */
  lastVisit: string | null | undefined;
  appointments: ProfileAppointments;
  nextBookingDate: string | null;
  /** Null when the invoices could not be read. */
  totalDue: number | null;
  onTab(tab: ProfileTab): void;
  onBack(): void;
  onCall(): void;
  onEdit: (() => void) | null;
  onDelete: (() => void) | null;
  /** The WhatsApp menu's entries; each carries its wide and its narrow label. */
  whatsapp: readonly WhatsAppEntry[];
  onPrintFile(): void;
  children: ReactNode;
}

export interface WhatsAppEntry {
  label: string;
  narrowLabel: string;
  line: string;
  /** A divider line above the entry in the wide menu. */
  divider?: boolean;
  onChoose(): void;
}

interface MenuEntry {
  label: string;
  line: string;
  danger?: boolean;
  divider?: boolean;
  onChoose(): void;
}

function HeaderMenu({
  entries,
  label,
  trigger,
  triggerClass,
}: {
  entries: MenuEntry[];
  label: string;
  trigger: ReactNode;
  triggerClass: string;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(box, open, close);
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        aria-label={label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
        className={triggerClass}
      >
        {trigger}
      </button>
      {open && (
        <ul
          role="menu"
          aria-label={label}
          className="absolute right-0 z-30 mt-1 w-64 rounded-xl border border-gray-200 bg-white p-1 shadow-lg dark:border-slate-700 dark:bg-slate-900"
        >
          {entries.map((entry) => (
            <li
              key={entry.label}
              role="none"
              className={
                entry.divider ? 'mt-1 border-t border-gray-100 pt-1 dark:border-slate-800' : ''
              }
            >
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  setOpen(false);
                  entry.onChoose();
                }}
                className="w-full rounded-lg px-3 py-2 text-left hover:bg-gray-50 dark:hover:bg-slate-800"
              >
                <span
                  className={`block text-sm font-medium ${entry.danger ? 'text-red-600 dark:text-red-400' : 'text-ink dark:text-white'}`}
                >
                  {entry.label}
                </span>
                <span className="block text-xs text-ink-muted">{entry.line}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Tile({ label, value, onRetry }: { label: string; value: string; onRetry?: () => void }) {
  return (
    <div
      role={onRetry ? 'alert' : undefined}
      className="rounded-2xl border border-gray-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900"
    >
      <p className="text-xs text-ink-muted">{label}</p>
      <p className="mt-1 break-words text-sm font-semibold text-ink sm:text-base dark:text-white">
        {value}
      </p>
      {onRetry && (
        <button
          type="button"
          onClick={onRetry}
          className="mt-1 text-xs font-medium text-brand-700 underline hover:text-brand-900 dark:text-brand-300"
        >
          Try again
        </button>
      )}
    </div>
  );
}

/** The next booking's tile: a failed read says so, and is never "Not booked". */
function nextAppointmentTile(
  appointments: ProfileAppointments,
  date: string | null,
): { value: string; onRetry?: () => void } {
  if (appointments.kind === 'loading') return { value: '…' };
  if (appointments.kind === 'failed')
    return { value: 'Could not read', onRetry: appointments.retry };
  return { value: date ? shortDate(date) : 'Not booked' };
}

const ICON_BUTTON = 'rounded-lg p-2 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800';

/** One patient's file: header, summary strip and the tab bar over the current tab. */
export function PatientProfile(props: PatientProfileProps) {
  const { patient, narrow, onEdit, onDelete } = props;
  const entries: MenuEntry[] = [];
  if (narrow) {
    entries.push({ label: 'Call patient', line: patient.phone ?? '', onChoose: props.onCall });
    if (onEdit)
      entries.push({ label: 'Edit patient', line: 'Update their details', onChoose: onEdit });
    for (const entry of props.whatsapp) {
      entries.push({ label: entry.narrowLabel, line: entry.line, onChoose: entry.onChoose });
    }
  }
  entries.push({
    label: 'Print patient file',
    line: 'Everything on record, as one document',
    divider: narrow,
    onChoose: props.onPrintFile,
  });
  if (onDelete) {
    entries.push({
      label: 'Delete patient',
      line: 'Removes the record and its history',
      danger: true,
      onChoose: onDelete,
    });
  }
  return (
    <div className="space-y-4">
      <header className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
        <div className="flex items-center gap-3">
          <button
            type="button"
            aria-label="Back"
            title="Back"
            onClick={props.onBack}
            className={ICON_BUTTON}
          >
            <ArrowLeft aria-hidden="true" className="h-5 w-5" />
          </button>
          <PatientAvatar
            name={patient.name}
            gender={patient.gender}
            className="h-12 w-12 shrink-0"
          />
          <div className="min-w-0 flex-1">
            <h1 className="truncate text-xl font-bold text-ink dark:text-white">{patient.name}</h1>
            <div className="mt-1 flex flex-wrap gap-1.5">
              <Chip tone="brand">#{props.shownNumber}</Chip>
              {typeof patient.age === 'number' && <Chip>{patient.age} yrs</Chip>}
              {patient.gender && <Chip>{capitalise(patient.gender)}</Chip>}
            </div>
          </div>
          {!narrow && (
            <>
              <button
                type="button"
                title="Call patient"
                aria-label="Call patient"
                onClick={props.onCall}
                className={ICON_BUTTON}
              >
                <Phone aria-hidden="true" className="h-5 w-5" />
              </button>
              {onEdit && (
                <button
                  type="button"
                  title="Edit patient"
                  aria-label="Edit patient"
                  onClick={onEdit}
                  className={ICON_BUTTON}
                >
                  <Pencil aria-hidden="true" className="h-5 w-5" />
                </button>
              )}
              <HeaderMenu
                label="WhatsApp"
                entries={props.whatsapp.map((entry) => ({
                  label: entry.label,
                  line: entry.line,
                  divider: entry.divider,
                  onChoose: entry.onChoose,
                }))}
                trigger={
                  <>
                    <MessageCircle aria-hidden="true" className="h-4 w-4" />
                    WhatsApp
                  </>
                }
                triggerClass="inline-flex items-center gap-1.5 rounded-lg bg-emerald-700 px-3 py-2 text-sm font-semibold text-white hover:bg-emerald-800"
              />
            </>
          )}
          <HeaderMenu
            label="More actions"
            entries={entries}
            trigger={<MoreVertical aria-hidden="true" className="h-5 w-5" />}
            triggerClass={ICON_BUTTON}
          />
        </div>
      </header>
      <div className="grid grid-cols-3 gap-2 sm:gap-3">
        <Tile
          label="Last Visit"
          value={
            props.lastVisit === undefined
              ? '—'
              : props.lastVisit
                ? shortDate(props.lastVisit)
                : 'No visits yet'
          }
        />
        <Tile
          label="Next Appointment"
          {...nextAppointmentTile(props.appointments, props.nextBookingDate)}
        />
        <Tile label="Outstanding" value={props.totalDue === null ? '—' : amount(props.totalDue)} />
      </div>
      <div
        role="tablist"
        aria-label="Patient file"
        className="flex gap-1 overflow-x-auto border-b border-gray-200 dark:border-slate-800"
      >
        {PROFILE_TABS.map(({ key, label }) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={props.tab === key}
            onClick={() => props.onTab(key)}
            className={`shrink-0 border-b-2 px-3 py-2 text-sm font-medium ${
              props.tab === key
                ? 'border-brand-600 text-brand-700 dark:text-brand-300'
                : 'border-transparent text-ink-muted hover:text-ink dark:hover:text-white'
            }`}
          >
            {label}
          </button>
        ))}
      </div>
      <div role="tabpanel">{props.children}</div>
    </div>
  );
}
