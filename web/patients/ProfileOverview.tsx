import { ToothChart } from '../clinical/ToothChart';
import type { Dentition, ToothChartEntry } from '../clinical/toothIdentity';
import { formatDateTime } from './patientFormat';
import type { AppointmentRow } from './patientRecords';
import { NextAppointmentCard } from './NextAppointmentCard';
import type { ProfileAppointments } from './useProfileAppointments';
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
import { BUTTON, Card, Chip, Loading, MUTED, PRIMARY_BUTTON } from './profileUi';

export interface ProfileOverviewProps {
  sources: ActivitySources;
  prescriptionsLoading: boolean;
  appointments: ProfileAppointments;
  booking: AppointmentRow | null;
  dentition: Dentition;
  onDentitionChange(dentition: Dentition): void;
  onOpenPrescription(prescription: ProfilePrescription): void;
  /** Null without the right to start a case paper. */
  onNewPrescription: (() => void) | null;
  /** Disabled when no invoice has a balance. */
  onRecordPayment: (() => void) | null;
  /** False without the right to record a payment: the control is not offered. */
  paymentOffered: boolean;
  /** Null without the right to raise an invoice. */
  onNewInvoice: (() => void) | null;
  onUploadDocument(): void;
  onPrintSummary(): void;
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
  onOpen,
  onNew,
}: {
  prescriptions: readonly ProfilePrescription[];
  loading: boolean;
  onOpen(prescription: ProfilePrescription): void;
  onNew: (() => void) | null;
}) {
  return (
    <Card title="Prescriptions">
      {loading ? (
        <Loading />
      ) : prescriptions.length === 0 ? (
        <p className={MUTED}>Nothing prescribed to this patient yet.</p>
      ) : (
        <ul className="space-y-1">
          {prescriptions.slice(0, 4).map((prescription) => (
            <li key={prescription.id}>
              <button
                type="button"
                onClick={() => onOpen(prescription)}
                className="w-full rounded-lg px-2 py-1.5 text-left text-sm hover:bg-gray-50 dark:hover:bg-slate-800"
              >
                <span className="font-medium text-ink dark:text-white">
                  {numericDate(prescription.created_at)}
                </span>{' '}
                <span className="text-ink-muted">
                  {medicineNames(prescription) || 'No medications listed'}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {onNew && (
        <button type="button" className={`${BUTTON} mt-3`} onClick={onNew}>
          + New prescription
        </button>
      )}
    </Card>
  );
}

function FinancialCard({
  invoices,
  onDetails,
  onRecordPayment,
  paymentOffered,
  onNewInvoice,
}: {
  invoices: readonly ProfileInvoice[];
  onDetails(): void;
  onRecordPayment: (() => void) | null;
  paymentOffered: boolean;
  onNewInvoice: (() => void) | null;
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
      <div className="mt-3 flex flex-wrap gap-2">
        {paymentOffered && (
          <button
            type="button"
            className={PRIMARY_BUTTON}
            disabled={!onRecordPayment}
            onClick={onRecordPayment ?? undefined}
          >
            Record payment
          </button>
        )}
        {onNewInvoice && (
          <button type="button" className={BUTTON} onClick={onNewInvoice}>
            + New invoice
          </button>
        )}
      </div>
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
        <div className="min-w-0 space-y-4">
          <Card title="Dental Chart" link={{ label: 'Open chart →', onClick: props.onOpenChart }}>
            {sources.casePapers.length === 0 ? (
              <>
                <p className={MUTED}>Nothing marked on this chart yet.</p>
                <button type="button" className={`${BUTTON} mt-3`} onClick={props.onOpenChart}>
                  Open the chart
                </button>
              </>
            ) : (
              <>
                <div className="overflow-x-auto">
                  <ToothChart
                    compact
                    arch={props.dentition}
                    onArchChange={props.onDentitionChange}
                    numbering="fdi"
                    data={Object.fromEntries(chart) as Record<string, ToothChartEntry>}
                  />
                </div>
                <p className={`${MUTED} mt-2`}>
                  {chart.size === 0
                    ? 'Nothing marked on this chart yet.'
                    : `${teethMarked(chart.size)} marked. Open the chart to see or change any of them.`}
                </p>
              </>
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
          {props.appointments.kind === 'failed' && (
            <p className={`${MUTED} mb-3`}>
              The appointments could not be read, so none is listed here.
            </p>
          )}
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
            onOpen={props.onOpenPrescription}
            onNew={props.onNewPrescription}
          />
          <NextAppointmentCard
            appointments={props.appointments}
            booking={props.booking}
            onBook={props.onBook}
            onViewCalendar={props.onViewCalendar}
          />
          <FinancialCard
            invoices={sources.invoices}
            onDetails={() => props.onShowTab('billing')}
            onRecordPayment={props.onRecordPayment}
            paymentOffered={props.paymentOffered}
            onNewInvoice={props.onNewInvoice}
          />
          <Card title="Quick Actions">
            <div className="flex flex-wrap gap-2">
              <button type="button" className={BUTTON} onClick={() => props.onShowTab('cases')}>
                New Visit
              </button>
              <button type="button" className={BUTTON} onClick={props.onUploadDocument}>
                Upload Document
              </button>
              <button type="button" className={BUTTON} onClick={props.onPrintSummary}>
                Print Summary
              </button>
            </div>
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
