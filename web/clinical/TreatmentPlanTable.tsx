import type { PlanViewProps } from './planViewProps';
import { EditDeleteButtons, QtyStepper } from './PlanControls';
import {
  PLAN_STATUSES,
  countLabel,
  formatPlanAmount,
  lineTotal,
  planTotal,
  type PlanStatus,
} from './treatmentPlan';

const HEADINGS = ['Tooth', 'Procedure', 'Diagnosis', 'Status', 'Qty', 'Fee', 'Total', 'Actions'];

/** The plan as a table, one row per item; completed rows are tinted green. */
export function TreatmentPlanTable({
  items,
  dentistName,
  visitDate,
  onStatusChange,
  onQtyChange,
  onEdit,
  onDelete,
}: PlanViewProps) {
  const completed = items.filter((item) => item.planStatus === 'completed').length;
  return (
    <div className="@container">
      {/* On a card narrower than the table, say that it scrolls: status, fee and actions
          sit at its right. The region takes focus, so arrow keys scroll it too. */}
      <p className="mb-2 text-xs text-ink-muted @min-[760px]:hidden dark:text-slate-400">
        Scroll sideways for status, fee and actions <span aria-hidden="true">→</span>
      </p>
      <div
        role="region"
        aria-label="Treatment plan table"
        tabIndex={0}
        className="overflow-x-auto rounded-md focus:ring-2 focus:ring-brand-500 focus:outline-none"
      >
        <table className="w-full min-w-[760px] text-left text-sm">
          <thead className="text-xs uppercase tracking-wide text-ink-muted dark:text-slate-400">
            <tr className="border-b border-gray-100 dark:border-slate-800">
              <th className="w-8 px-2 py-2">
                <span className="sr-only">Done</span>
              </th>
              {HEADINGS.map((heading) => (
                <th key={heading} className="px-2 py-2 font-medium">
                  {heading}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {items.map((item) => {
              const done = item.planStatus === 'completed';
              return (
                <tr
                  key={item.id}
                  className={`border-b border-gray-100 last:border-0 dark:border-slate-800 ${
                    done ? 'bg-green-50 dark:bg-green-950/40' : ''
                  }`}
                >
                  <td className="px-2 py-2">
                    <input
                      type="checkbox"
                      aria-label={`Completed: ${item.procedure} ${item.label}`}
                      checked={done}
                      onChange={(event) =>
                        onStatusChange(item, event.target.checked ? 'completed' : 'planned')
                      }
                      className="h-4 w-4 accent-green-600"
                    />
                  </td>
                  <td className="px-2 py-2 font-medium">{item.label.replace(/^#/, '')}</td>
                  <td className="px-2 py-2">
                    <div className="font-medium">{item.procedure}</div>
                    <div className="text-xs text-ink-muted dark:text-slate-400">
                      {visitDate} · {dentistName}
                    </div>
                  </td>
                  <td className="px-2 py-2">
                    {item.diagnosis || (
                      <em className="text-ink-muted dark:text-slate-400">Not recorded</em>
                    )}
                  </td>
                  <td className="px-2 py-2">
                    <select
                      aria-label={`Status of ${item.procedure} ${item.label}`}
                      value={item.planStatus}
                      onChange={(event) => onStatusChange(item, event.target.value as PlanStatus)}
                      className="rounded-md border border-gray-300 bg-white px-2 py-1 text-sm dark:border-slate-700 dark:bg-slate-950"
                    >
                      {PLAN_STATUSES.map((status) => (
                        <option key={status.status} value={status.status}>
                          {status.choice}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td className="px-2 py-2">
                    <QtyStepper item={item} onQtyChange={onQtyChange} />
                  </td>
                  <td className="px-2 py-2 tabular-nums">
                    {item.procedureFee !== undefined ? formatPlanAmount(item.procedureFee) : '—'}
                  </td>
                  <td className="px-2 py-2 font-medium tabular-nums">
                    {formatPlanAmount(lineTotal(item))}
                  </td>
                  <td className="px-2 py-2">
                    <EditDeleteButtons item={item} onEdit={onEdit} onDelete={onDelete} />
                  </td>
                </tr>
              );
            })}
          </tbody>
          <tfoot>
            <tr className="text-sm">
              <td colSpan={7} className="px-2 pt-3 text-ink-muted dark:text-slate-400">
                {countLabel(items.length)}
                {completed > 0 && ` · ${completed} completed`}
              </td>
              <td colSpan={2} className="px-2 pt-3 text-right font-semibold tabular-nums">
                {formatPlanAmount(planTotal(items))}
              </td>
            </tr>
          </tfoot>
        </table>
      </div>
    </div>
  );
}
