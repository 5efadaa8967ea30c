import { formatDateTime } from './patientFormat';
import type { AppointmentRow } from './patientRecords';
import { NextAppointmentCard } from './NextAppointmentCard';
import { amount, numericDate } from './profileFormat';
import {
  activityEvents,
  billingTotals,
  latestCasePaper,
  medicineNames,
  mergedChart,
  plannedEntries,
  planStatusText,
  type ActivitySources,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';
import { BUTTON, Card, Chip, Loading, MUTED } from './profileUi';

export interface ProfileOverviewProps {
  sources: ActivitySources;
  prescriptionsLoading: boolean;
  booking: AppointmentRow | null;
  /** Opens the chart: the latest case paper, or a new first one. */
  onOpenChart(): void;
  onShowTab(tab: 'cases' | 'visits' | 'billing'): void;
  onViewCalendar(): void;
  onBook(): void;
}

function teethMarked(count: number): string {
  return count === 1 ? '1 tooth' : `${count} teeth`;
}

function PrescriptionsCard({
  prescriptions,
  loading,
}: {
  prescriptions: readonly ProfilePrescription[];
  loading: boolean;
}) {
  return (
    <Card title="Prescriptions">
      {loading ? (
        <Loading />
      ) : prescriptions.length === 0 ? (
        <p className={MUTED}>Nothing prescribed to this patient yet.</p>
      ) : (
        <ul className="space-y-2">
          {prescriptions.slice(0, 4).map((prescription) => (
            <li key={prescription.id} className="text-sm">
              <span className="font-medium text-ink dark:text-white">
                {numericDate(prescription.created_at)}
              </span>{' '}
              <span className="text-ink-muted">
                {medicineNames(prescription) || 'No medications listed'}
              </span>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function FinancialCard({
  invoices,
  onDetails,
}: {
  invoices: readonly ProfileInvoice[];
  onDetails(): void;
}) {
  const totals = billingTotals(invoices);
  return (
    <Card title="Financial Summary" link={{ label: 'View Details →', onClick: onDetails }}>
      {invoices.length === 0 ? (
        <p className={MUTED}>Nothing billed to this patient yet.</p>
      ) : (
        <dl className="grid grid-cols-3 gap-2 text-sm">
          {(
            [
              ['Total Billed', totals.billed],
              ['Total Paid', totals.paid],
              ['Total Due', totals.due],
            ] as const
          ).map(([label, value]) => (
            <div key={label}>
              <dt className="text-xs text-ink-muted">{label}</dt>
              <dd className="font-semibold text-ink dark:text-white">{amount(value)}</dd>
            </div>
          ))}
        </dl>
      )}
    </Card>
  );
}

export function ProfileOverview(props: ProfileOverviewProps) {
  const { sources } = props;
  const chart = mergedChart(sources.casePapers);
  const lastTooth = [...chart.values()].at(-1);
  const planned = plannedEntries(latestCasePaper(sources.casePapers)?.dental_chart);
  const events = activityEvents(sources);
  return (
    <div className="space-y-4">
      <div className="grid gap-4 lg:grid-cols-3">
        <div className="space-y-4">
          <Card title="Dental Chart" link={{ label: 'Open chart →', onClick: props.onOpenChart }}>
            {sources.casePapers.length === 0 || chart.size === 0 ? (
              <>
                <p className={MUTED}>Nothing marked on this chart yet.</p>
                {sources.casePapers.length === 0 && (
                  <button type="button" className={`${BUTTON} mt-3`} onClick={props.onOpenChart}>
                    Open the chart
                  </button>
                )}
              </>
            ) : (
              <p className={MUTED}>
                {teethMarked(chart.size)} marked. Open the chart to see or change any of them.
              </p>
            )}
          </Card>
          {lastTooth && (
            <Card title={lastTooth.toothName ?? 'Tooth'}>
              <div className="flex flex-wrap items-center gap-2">
                <Chip tone="brand">{lastTooth.toothLabel}</Chip>
                {lastTooth.planStatus && (
                  <Chip>{planStatusText(lastTooth.planStatus).toUpperCase()}</Chip>
                )}
              </div>
              <p className="mt-2 text-sm">
                <span className="text-ink-muted">Treatment</span> {lastTooth.procedure || '—'}
              </p>
              <p className="text-sm">
                <span className="text-ink-muted">Conditions</span>{' '}
                {lastTooth.conditions?.length
                  ? lastTooth.conditions.join(', ')
                  : lastTooth.diagnosis || '—'}
              </p>
              <button
                type="button"
                onClick={() => props.onShowTab('cases')}
                className="mt-2 text-xs font-medium text-brand-700 hover:underline dark:text-brand-300"
              >
                View tooth history →
              </button>
            </Card>
          )}
        </div>
        <Card
          title="Activity"
          link={{ label: 'Visits →', onClick: () => props.onShowTab('visits') }}
        >
          <ol className="space-y-3">
            {events.map((event, index) => (
              <li key={index} className="text-sm">
                <p className="text-xs text-ink-muted">{formatDateTime(event.time)}</p>
                <p className="text-xs font-semibold uppercase tracking-wide text-brand-700 dark:text-brand-300">
                  {event.tag}
                </p>
                {event.amount !== undefined && (
                  <p className="font-semibold text-ink dark:text-white">{amount(event.amount)}</p>
                )}
                {event.detail && <p className="text-ink dark:text-slate-200">{event.detail}</p>}
              </li>
            ))}
          </ol>
        </Card>
        <div className="space-y-4">
          <PrescriptionsCard
            prescriptions={sources.prescriptions}
            loading={props.prescriptionsLoading}
          />
          <NextAppointmentCard
            booking={props.booking}
            onBook={props.onBook}
            onViewCalendar={props.onViewCalendar}
          />
          <FinancialCard invoices={sources.invoices} onDetails={() => props.onShowTab('billing')} />
          <Card title="Quick Actions">
            <button type="button" className={BUTTON} onClick={() => props.onShowTab('cases')}>
              New Visit
            </button>
          </Card>
        </div>
      </div>
      <Card
        title="Active Treatment Plan"
        link={{ label: 'View Full Treatment Plan →', onClick: props.onOpenChart }}
      >
        {planned.length === 0 ? (
          <>
            <p className={MUTED}>
              No treatment planned yet. Pick a tooth on the chart to start one.
            </p>
            <button type="button" className={`${BUTTON} mt-3`} onClick={props.onOpenChart}>
              Plan a treatment
            </button>
          </>
        ) : (
          <ul className="divide-y divide-gray-100 dark:divide-slate-800">
            {planned.map((entry, index) => {
              const status = entry.planStatus || 'planned';
              return (
                <li key={index} className="flex flex-wrap items-center gap-3 py-2 text-sm">
                  <Chip tone="brand">{entry.toothLabel}</Chip>
                  <span className="font-medium text-ink dark:text-white">{entry.procedure}</span>
                  <span className="text-ink-muted">{entry.toothName}</span>
                  {entry.procedureFee != null && entry.procedureFee !== '' && (
                    <span className="text-ink dark:text-white">₹{entry.procedureFee}</span>
                  )}
                  <Chip tone={status === 'completed' ? 'green' : 'amber'}>
                    {planStatusText(status)}
                  </Chip>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
    </div>
  );
}
