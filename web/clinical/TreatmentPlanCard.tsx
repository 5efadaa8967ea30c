import { useState } from 'react';
import { useToast } from '../foundation/ui/ToastProvider';
import type { CasePaperRecord } from './casePaperRecord';
import { RemovePlanItemDialog } from './RemovePlanItemDialog';
import { TreatmentPlanBoard } from './TreatmentPlanBoard';
import { TreatmentPlanTable } from './TreatmentPlanTable';
import {
  countLabel,
  formatPlanAmount,
  planTotal,
  removePlanItem,
  setPlanQty,
  setPlanStatus,
  type TreatmentPlanItem,
} from './treatmentPlan';

export interface TreatmentPlanCardProps {
  items: TreatmentPlanItem[];
  dentistName: string;
  visitDate: string;
  /** Plan changes are written into the entries behind the items. */
  onRecordChange(change: (record: CasePaperRecord) => CasePaperRecord): void;
  onEdit(item: TreatmentPlanItem): void;
  /** A member who may not change the visit sees the plan without its controls. */
  readOnly?: boolean;
}

/** The treatment plan card: shown while the plan has items, as a table or a board. */
export function TreatmentPlanCard({
  items,
  dentistName,
  visitDate,
  onRecordChange,
  onEdit,
  readOnly = false,
}: TreatmentPlanCardProps) {
  const { showToast } = useToast();
  const [view, setView] = useState<'table' | 'board'>('table');
  const [removing, setRemoving] = useState<TreatmentPlanItem | null>(null);

  const viewProps = {
    items,
    dentistName,
    visitDate,
    onStatusChange: (item: TreatmentPlanItem, status: TreatmentPlanItem['planStatus']) =>
      onRecordChange((record) => setPlanStatus(record, item, status)),
    onQtyChange: (item: TreatmentPlanItem, quantity: number) =>
      onRecordChange((record) => setPlanQty(record, item, quantity)),
    onEdit: readOnly ? null : onEdit,
    onDelete: readOnly ? null : setRemoving,
  };

  return (
    <>
      {items.length > 0 && (
        <section className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
          <div className="mb-3 flex flex-wrap items-start justify-between gap-2">
            <div>
              <h2 className="text-base font-semibold">Treatment Plan</h2>
              <p className="text-sm text-ink-muted dark:text-slate-400">
                {countLabel(items.length)} · {formatPlanAmount(planTotal(items))}
              </p>
            </div>
            <div
              role="group"
              aria-label="Plan view"
              className="inline-flex rounded-lg border border-gray-200 p-0.5 dark:border-slate-700"
            >
              {(
                [
                  ['board', 'Board'],
                  ['table', 'Table'],
                ] as const
              ).map(([key, label]) => (
                <button
                  key={key}
                  type="button"
                  aria-pressed={view === key}
                  onClick={() => setView(key)}
                  className={`rounded-md px-3 py-1 text-sm font-medium ${
                    view === key
                      ? 'bg-brand-600 text-white'
                      : 'text-ink-muted hover:bg-gray-100 dark:text-slate-300 dark:hover:bg-slate-800'
                  }`}
                >
                  {label}
                </button>
              ))}
            </div>
          </div>
          <fieldset disabled={readOnly} className="min-w-0">
            {view === 'table' ? (
              <TreatmentPlanTable {...viewProps} />
            ) : (
              <TreatmentPlanBoard {...viewProps} />
            )}
          </fieldset>
        </section>
      )}
      <RemovePlanItemDialog
        item={removing}
        onCancel={() => setRemoving(null)}
        onConfirm={() => {
          const item = removing;
          setRemoving(null);
          if (!item) return;
          onRecordChange((record) => removePlanItem(record, item));
          showToast('Procedure removed. Click Save to keep this change.');
        }}
      />
    </>
  );
}
