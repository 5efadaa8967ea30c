import { Activity, Bone, Smile } from 'lucide-react';
import type { PlanViewProps } from './planViewProps';
import { EditDeleteButtons, QtyStepper } from './PlanControls';
import {
  PLAN_STATUSES,
  formatPlanAmount,
  initialsOf,
  lineTotal,
  type PlanSource,
  type TreatmentPlanItem,
} from './treatmentPlan';

const SOURCE_ICONS: Record<PlanSource, typeof Smile> = {
  tooth: Smile,
  soft_tissue: Activity,
  tmj: Bone,
};

/** The plan as three status columns of cards. */
export function TreatmentPlanBoard(props: PlanViewProps) {
  return (
    <div className="grid gap-3 md:grid-cols-3">
      {PLAN_STATUSES.map(({ status, column }) => {
        const inColumn = props.items.filter((item) => item.planStatus === status);
        return (
          <section
            key={status}
            aria-label={column}
            className="rounded-xl bg-gray-50 p-3 dark:bg-slate-950"
          >
            <h3 className="mb-2 flex items-center justify-between text-sm font-semibold">
              {column}
              <span className="rounded-full bg-white px-2 text-xs text-ink-muted dark:bg-slate-800 dark:text-slate-300">
                {inColumn.length}
              </span>
            </h3>
            {inColumn.length === 0 ? (
              <p className="py-4 text-center text-xs text-ink-muted dark:text-slate-400">
                No items
              </p>
            ) : (
              <div className="space-y-2">
                {inColumn.map((item) => (
                  <PlanCard key={item.id} item={item} {...props} />
                ))}
              </div>
            )}
          </section>
        );
      })}
    </div>
  );
}

function PlanCard({
  item,
  dentistName,
  visitDate,
  onStatusChange,
  onQtyChange,
  onEdit,
  onDelete,
}: PlanViewProps & { item: TreatmentPlanItem }) {
  const Icon = SOURCE_ICONS[item.source];
  return (
    <article className="rounded-lg border border-gray-200 bg-white p-3 text-sm shadow-sm dark:border-slate-800 dark:bg-slate-900">
      <header className="mb-2 flex items-center gap-2">
        <span className="text-xs text-ink-muted dark:text-slate-400">{visitDate}</span>
        <span className="flex h-6 w-6 items-center justify-center rounded-full bg-brand-100 text-[10px] font-bold text-brand-700 dark:bg-brand-900 dark:text-brand-200">
          {initialsOf(dentistName)}
        </span>
        <span className="min-w-0 flex-1 truncate text-xs">{dentistName}</span>
        <EditDeleteButtons item={item} onEdit={onEdit} onDelete={onDelete} />
      </header>
      <div className="flex gap-3">
        <div className="flex w-14 shrink-0 flex-col items-center gap-1 text-center">
          <Icon aria-hidden="true" className="h-5 w-5 text-brand-600 dark:text-brand-300" />
          <span className="text-xs font-semibold">{item.label}</span>
        </div>
        <dl className="min-w-0 flex-1 space-y-1">
          {item.diagnosis && (
            <div>
              <dt className="text-[11px] uppercase text-ink-muted dark:text-slate-400">
                Diagnosis
              </dt>
              <dd>{item.diagnosis}</dd>
            </div>
          )}
          <div>
            <dt className="text-[11px] uppercase text-ink-muted dark:text-slate-400">Treatment</dt>
            <dd className="font-medium">{item.procedure}</dd>
          </div>
        </dl>
      </div>
      {item.procedureFee !== undefined && (
        <div className="mt-2 flex items-center gap-2 border-t border-gray-100 pt-2 dark:border-slate-800">
          <span className="text-xs text-ink-muted dark:text-slate-400">Qty</span>
          <QtyStepper item={item} onQtyChange={onQtyChange} />
          <span className="ml-auto font-semibold tabular-nums">
            {formatPlanAmount(lineTotal(item))}
          </span>
        </div>
      )}
      {item.planStatus !== 'completed' && (
        <div className="mt-2 flex gap-2">
          {PLAN_STATUSES.filter(({ status }) => status !== item.planStatus).map(
            ({ status, move }) => (
              <button
                key={status}
                type="button"
                onClick={() => onStatusChange(item, status)}
                className={`flex-1 rounded-md px-2 py-1 text-xs font-semibold ${
                  status === 'completed'
                    ? 'bg-green-700 text-white hover:bg-green-800'
                    : 'border border-gray-300 hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800'
                }`}
              >
                {move}
              </button>
            ),
          )}
        </div>
      )}
    </article>
  );
}
