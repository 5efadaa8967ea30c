import { ArrowRight } from 'lucide-react';
import { useRef, useState } from 'react';
import { ConditionsPicker } from './ConditionsPicker';
import { PricedSuggestInput, type PendingText } from './PricedSuggestInput';
import { SidePanel } from './SidePanel';
import {
  combineChanges,
  setFindings,
  setProcedure,
  setWorkType,
  sharedConditions,
  toggleCondition,
  toggleSurface,
  type ToothChange,
  type WorkType,
} from './toothChanges';
import {
  TOOTH_PICTURE_KEYS,
  jawOf,
  toothPictureUrl,
  type Quadrant,
  type ToothChartEntry,
} from './toothIdentity';

export const TOOTH_SURFACES: readonly { code: string; label: string; place: string }[] = [
  { code: 'M', label: 'Mesial', place: 'top-2 left-2' },
  { code: 'B', label: 'Labial', place: 'top-2 right-2' },
  { code: 'I', label: 'Incisal', place: 'top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2' },
  { code: 'P', label: 'Palatal', place: 'bottom-2 left-2' },
  { code: 'D', label: 'Distal', place: 'bottom-2 right-2' },
];

export const EXISTING_WORK_OPTIONS: readonly string[] = [
  'Filling',
  'Porcelain crown',
  'Gold crown',
  'Stainless steel crown',
  'Veneer',
  'Bridge',
  'Root canal',
  'Post and core',
  'Implant',
];

/** The choice a stored procedure shows as: its option whatever the letter case, else itself. */
export function existingWorkShown(procedure: string | undefined): string {
  if (!procedure) return '';
  const wanted = procedure.toLowerCase();
  return EXISTING_WORK_OPTIONS.find((option) => option.toLowerCase() === wanted) ?? procedure;
}

/** The options, with a stored procedure that is none of them kept as a choice of its own. */
export function existingWorkChoices(shown: string): readonly string[] {
  return shown && !EXISTING_WORK_OPTIONS.includes(shown)
    ? [...EXISTING_WORK_OPTIONS, shown]
    : EXISTING_WORK_OPTIONS;
}

export interface PanelTooth {
  key: string;
  label: string;
  name: string;
  quadrant: Quadrant;
  imageKey: string;
}

export interface ToothPanelProps {
  teeth: PanelTooth[];
  records: Record<string, ToothChartEntry>;
  onApply(change: ToothChange): void;
  onClose(): void;
  onManagePriceList?: () => void;
  /** Shown without a way to change it, for a member who may not change the visit. */
  readOnly?: boolean;
}

/** Records what is seen on the picked teeth and what is planned or present; saves as it goes. */
export function ToothPanel({
  teeth,
  records,
  onApply,
  onClose,
  onManagePriceList,
  readOnly = false,
}: ToothPanelProps) {
  const single = teeth.length === 1 ? teeth[0] : null;
  const singleEntry = single ? (records[single.key] ?? {}) : null;
  const [startFindings] = useState(singleEntry?.findings ?? '');
  const [findings, setFindingsText] = useState(startFindings);
  const appliedFindings = useRef(startFindings);
  const procedureBox = useRef<PendingText>(null);
  const [workType, setWorkTypeShown] = useState<WorkType>(singleEntry?.workType ?? 'planned');

  const entries = teeth.map((tooth) => records[tooth.key] ?? {});
  const shared = sharedConditions(entries);
  const surfaces = singleEntry?.surfaces ?? [];
  const marked = TOOTH_SURFACES.filter((surface) => surfaces.includes(surface.code));

  const pendingFindings = (): ToothChange | null => {
    if (findings === appliedFindings.current) return null;
    appliedFindings.current = findings;
    return setFindings(findings);
  };

  // Closing must not lose what is still in a box: it lands as one change, so no part overwrites another.
  const close = () => {
    if (readOnly) {
      onClose();
      return;
    }
    const changes: ToothChange[] = [];
    const findingsChange = pendingFindings();
    if (findingsChange) changes.push(findingsChange);
    const typed = procedureBox.current?.take() ?? null;
    if (typed !== null) changes.push(setProcedure(typed.name, typed.price, workType));
    if (changes.length > 0) onApply(combineChanges(changes));
    onClose();
  };

  const existingWork = existingWorkShown(single ? singleEntry?.procedure : undefined);

  const title = single ? `Tooth #${single.label}` : `${teeth.length} teeth selected`;
  const subtitle = single
    ? `${single.name} · ${jawOf(single.quadrant)}`
    : teeth.map((tooth) => tooth.label).join(', ');

  return (
    <SidePanel
      title={title}
      subtitle={subtitle}
      ariaLabel={title}
      onClose={close}
      footer={
        <div className="flex items-center justify-between gap-3">
          <p className="text-xs text-ink-muted dark:text-slate-400">
            Condition and findings save on their own. Add a procedure to plan treatment.
          </p>
          <button
            type="button"
            onClick={close}
            className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-medium text-white hover:bg-brand-700"
          >
            Done
          </button>
        </div>
      }
    >
      <fieldset disabled={readOnly} className="min-w-0 space-y-5">
        {single && (
          <div>
            <div className="flex items-center justify-around gap-4 rounded-xl border border-gray-100 p-3 dark:border-slate-800">
              <figure className="flex flex-col items-center gap-1">
                <figcaption className="text-xs text-ink-muted">Profile</figcaption>
                {TOOTH_PICTURE_KEYS.includes(single.imageKey) ? (
                  <img
                    src={toothPictureUrl(single.imageKey)}
                    alt=""
                    className="h-32 w-20 object-contain"
                  />
                ) : (
                  <span className="flex h-28 w-16 items-center justify-center rounded-full border border-dashed border-gray-400 text-xs">
                    {single.label}
                  </span>
                )}
              </figure>
              <div className="flex flex-col items-center gap-1">
                <span className="text-xs text-ink-muted">Surfaces</span>
                <div className="relative h-28 w-28 rounded-full border-2 border-gray-300 dark:border-slate-600">
                  <span className="absolute top-1/2 left-0 h-px w-full bg-gray-300 dark:bg-slate-600" />
                  <span className="absolute top-0 left-1/2 h-full w-px bg-gray-300 dark:bg-slate-600" />
                  {TOOTH_SURFACES.map((surface) => {
                    const on = surfaces.includes(surface.code);
                    return (
                      <button
                        key={surface.code}
                        type="button"
                        title={surface.label}
                        aria-label={surface.label}
                        aria-pressed={on}
                        onClick={() => onApply(toggleSurface(surface.code))}
                        className={`absolute ${surface.place} h-8 w-8 rounded-full text-xs font-bold ${
                          on
                            ? 'bg-slate-900 text-white dark:bg-slate-100 dark:text-slate-900'
                            : 'bg-white text-slate-700 ring-1 ring-gray-300 dark:bg-slate-800 dark:text-slate-200'
                        }`}
                      >
                        {surface.code}
                      </button>
                    );
                  })}
                </div>
              </div>
            </div>
            <p className="mt-1 text-center text-xs text-ink-muted dark:text-slate-400">
              {marked.length
                ? `${marked.map((surface) => surface.label).join(', ')} marked`
                : 'Tap a surface to mark it'}
            </p>
          </div>
        )}

        <section>
          <div className="mb-1 flex items-baseline justify-between">
            <h3 className="text-sm font-semibold">Conditions</h3>
            <span className="text-xs text-ink-muted">Saved as you tap</span>
          </div>
          <ConditionsPicker
            selected={shared}
            onToggle={(name) => onApply(toggleCondition(name, shared))}
          />
        </section>

        <div
          role="group"
          aria-label="Work type"
          className="grid grid-cols-2 rounded-lg bg-gray-100 p-1 dark:bg-slate-800"
        >
          {(
            [
              ['planned', 'Planned Treatment'],
              ['existing', 'Existing Past Work'],
            ] as const
          ).map(([value, label]) => (
            <button
              key={value}
              type="button"
              aria-pressed={workType === value}
              onClick={() => {
                setWorkTypeShown(value);
                onApply(setWorkType(value));
              }}
              className={`rounded-md px-3 py-1.5 text-sm font-medium ${
                workType === value ? 'bg-white shadow dark:bg-slate-950' : 'text-ink-muted'
              }`}
            >
              {label}
            </button>
          ))}
        </div>

        <div>
          <label htmlFor="tooth-findings" className="mb-1 block text-sm font-medium">
            {single ? 'Add findings' : `Add findings to all ${teeth.length}`}
          </label>
          <textarea
            id="tooth-findings"
            rows={3}
            value={findings}
            placeholder="Caries, demineralisation, fracture..."
            onChange={(event) => setFindingsText(event.target.value)}
            onBlur={() => {
              const change = pendingFindings();
              if (change) onApply(change);
            }}
            className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
          />
        </div>

        {workType === 'existing' ? (
          <div>
            <div className="mb-1 flex items-baseline justify-between">
              <label htmlFor="existing-work" className="text-sm font-medium">
                What is already there <span className="text-red-600">*</span>
              </label>
              <span className="text-xs text-ink-muted">Saved as you pick</span>
            </div>
            <select
              id="existing-work"
              value={existingWork}
              onChange={(event) => {
                if (event.target.value) onApply(setProcedure(event.target.value, null, workType));
              }}
              className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
            >
              <option value="">Choose...</option>
              {existingWorkChoices(existingWork).map((option) => (
                <option key={option} value={option}>
                  {option}
                </option>
              ))}
            </select>
          </div>
        ) : (
          <div>
            <PricedSuggestInput
              ref={procedureBox}
              label="Procedure *"
              table="procedures"
              value={single ? (singleEntry?.procedure ?? '') : ''}
              onSelect={(name, price) => onApply(setProcedure(name, price, workType))}
              placeholder="Type a procedure or pick one..."
              withPrice
            />
            <p className="mt-1 text-xs text-ink-muted">Adds to the treatment plan</p>
          </div>
        )}

        {single && singleEntry?.procedure && singleEntry.procedureFee !== undefined && (
          <div className="flex items-center justify-between rounded-xl bg-emerald-50 px-4 py-3 dark:bg-emerald-950">
            <div>
              <p className="text-xs text-ink-muted dark:text-slate-400">Fee</p>
              <p className="text-lg font-semibold">₹{singleEntry.procedureFee}</p>
              <p className="text-xs text-ink-muted dark:text-slate-400">From your price list</p>
            </div>
            {onManagePriceList && (
              <button
                type="button"
                onClick={onManagePriceList}
                className="inline-flex items-center gap-1 text-sm font-medium text-brand-600 hover:underline dark:text-brand-300"
              >
                Manage price list
                <ArrowRight aria-hidden="true" className="h-4 w-4" />
              </button>
            )}
          </div>
        )}
      </fieldset>
    </SidePanel>
  );
}
