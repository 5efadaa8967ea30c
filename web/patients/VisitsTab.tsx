import { ChevronRight } from 'lucide-react';
import type { AppointmentRow } from './patientRecords';
import { NextAppointmentCard } from './NextAppointmentCard';
import type { ProfileAppointments } from './useProfileAppointments';
import { shortDate } from './profileFormat';
import {
  firstComplaint,
  visitEntries,
  type ProfileCasePaper,
  type SortOrder,
} from './profileRecords';
import { Card, Chip, INPUT, Loading, MUTED } from './profileUi';

export interface VisitsChoices {
  search: string;
  order: SortOrder;
}

export interface VisitsTabProps {
  registeredAt: string | null;
  casePapers: readonly ProfileCasePaper[];
  loading: boolean;
  appointments: ProfileAppointments;
  booking: AppointmentRow | null;
  choices: VisitsChoices;
  onChoicesChange(choices: VisitsChoices): void;
  onOpen(casePaperId: string): void;
  onBook(): void;
}

const DAY = new Intl.DateTimeFormat('en-GB', { day: 'numeric' });
const MONTH = new Intl.DateTimeFormat('en-GB', { month: 'short' });
const YEAR = new Intl.DateTimeFormat('en-GB', { year: 'numeric' });

function dotColour(status: string): string {
  if (status === 'completed') return 'bg-emerald-500';
  if (status === 'in_progress') return 'bg-amber-500';
  return 'bg-violet-500';
}

function statusChip(status: string) {
  if (status === 'registered') return <Chip>Recorded</Chip>;
  if (status === 'completed') return <Chip tone="green">Completed</Chip>;
  return <Chip tone="amber">In Progress</Chip>;
}

/** The Visits tab's summary: how many visits, and the latest one's date and complaint. */
function VisitSummary({ casePapers }: { casePapers: readonly ProfileCasePaper[] }) {
  const latest = casePapers[0];
  return (
    <Card title="Visit Summary">
      {latest ? (
        <>
          <p className="font-semibold text-ink dark:text-white">
            {casePapers.length} visit{casePapers.length === 1 ? '' : 's'}
          </p>
          <p className={MUTED}>
            Latest: {shortDate(latest.created_at)} — {firstComplaint(latest)}
          </p>
        </>
      ) : (
        <p className={MUTED}>Nothing to summarise yet.</p>
      )}
    </Card>
  );
}

export function VisitsTab(props: VisitsTabProps) {
  const { choices, onChoicesChange } = props;
  const entries = visitEntries(props.registeredAt, props.casePapers, choices.search, choices.order);
  return (
    <div className="grid gap-4 lg:grid-cols-3">
      <div className="min-w-0 space-y-3 lg:col-span-2">
        <div className="flex flex-wrap gap-2">
          <input
            type="search"
            aria-label="Search visits"
            placeholder="Search visits..."
            value={choices.search}
            onChange={(event) => onChoicesChange({ ...choices, search: event.target.value })}
            className={`${INPUT} min-w-0 flex-1`}
          />
          <select
            aria-label="Visit order"
            value={choices.order}
            onChange={(event) =>
              onChoicesChange({ ...choices, order: event.target.value as SortOrder })
            }
            className={INPUT}
          >
            <option value="newest">Sort: Newest first</option>
            <option value="oldest">Sort: Oldest first</option>
          </select>
        </div>
        {props.loading ? (
          <Loading />
        ) : entries.length === 0 ? (
          <p className={MUTED}>No visits found.</p>
        ) : (
          <ul className="divide-y divide-gray-100 rounded-2xl border border-gray-200 bg-white dark:divide-slate-800 dark:border-slate-800 dark:bg-slate-900">
            {entries.map((entry, index) => {
              const time = Date.parse(entry.time);
              const body = (
                <>
                  <div className="w-12 shrink-0 text-center leading-tight">
                    {Number.isNaN(time) ? (
                      <span className={MUTED}>—</span>
                    ) : (
                      <>
                        <div className="text-lg font-bold text-ink dark:text-white">
                          {DAY.format(time)}
                        </div>
                        <div className="text-xs text-ink-muted">{MONTH.format(time)}</div>
                        <div className="text-xs text-ink-muted">{YEAR.format(time)}</div>
                      </>
                    )}
                  </div>
                  <span
                    className={`h-2.5 w-2.5 shrink-0 rounded-full ${dotColour(entry.status)}`}
                  />
                  <div className="min-w-0 flex-1">
                    <div className="flex flex-wrap items-center gap-2">
                      <span className="font-medium text-ink dark:text-white">{entry.label}</span>
                      {index === 0 && choices.order === 'newest' && (
                        <Chip tone="brand">Latest visit</Chip>
                      )}
                    </div>
                    <p className={MUTED}>{entry.doctor}</p>
                  </div>
                  {statusChip(entry.status)}
                </>
              );
              const paperId = entry.casePaperId;
              return (
                <li key={entry.key}>
                  {paperId ? (
                    <button
                      type="button"
                      onClick={() => props.onOpen(paperId)}
                      className="flex w-full items-center gap-3 p-3 text-left hover:bg-gray-50 dark:hover:bg-slate-800"
                    >
                      {body}
                      <ChevronRight aria-hidden="true" className="h-4 w-4 text-ink-muted" />
                    </button>
                  ) : (
                    <div className="flex items-center gap-3 p-3">{body}</div>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
      <div className="space-y-4">
        <NextAppointmentCard
          appointments={props.appointments}
          booking={props.booking}
          onBook={props.onBook}
        />
        <VisitSummary casePapers={props.casePapers} />
      </div>
    </div>
  );
}
