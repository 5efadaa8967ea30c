import { SlidersHorizontal } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { capitalise } from './patientRecords';
import { REGISTERED_PRESETS, START_FILTERS, type PatientListFilters } from './patientListFilters';

export interface FilterPanelProps {
  applied: PatientListFilters;
  /** Highlights the button: some applied filter differs from its start value. */
  active: boolean;
  genders: readonly string[];
  treatments: readonly string[];
  onApply(filters: PatientListFilters): void;
  trigger?: 'button' | 'icon';
}

const SELECT =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

/** The All tab's filters, edited on a working copy and applied at once. */
export function FilterPanel({
  applied,
  active,
  genders,
  treatments,
  onApply,
  trigger = 'button',
}: FilterPanelProps) {
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState<PatientListFilters>(applied);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(boxRef, open, close);

  const toggle = () => {
    if (!open) setDraft(applied);
    setOpen(!open);
  };
  const change = (changes: Partial<PatientListFilters>) => setDraft((d) => ({ ...d, ...changes }));

  return (
    <div ref={boxRef} className="relative">
      {trigger === 'icon' ? (
        <button
          type="button"
          title="Filter"
          aria-label="Filter"
          onClick={toggle}
          className={`rounded-xl border p-2.5 ${
            active
              ? 'border-brand-500 bg-brand-50 text-brand-700'
              : 'border-gray-200 bg-white text-ink-muted dark:border-slate-700 dark:bg-slate-900'
          }`}
        >
          <SlidersHorizontal aria-hidden="true" className="h-4 w-4" />
        </button>
      ) : (
        <button
          type="button"
          onClick={toggle}
          aria-expanded={open}
          className={`relative flex items-center gap-2 rounded-xl border px-3 py-2 text-sm font-medium ${
            active
              ? 'border-brand-500 bg-brand-50 text-brand-700'
              : 'border-gray-200 bg-white text-ink dark:border-slate-700 dark:bg-slate-900 dark:text-slate-200'
          }`}
        >
          <SlidersHorizontal aria-hidden="true" className="h-4 w-4" />
          Filters
          {active && (
            <span
              aria-hidden="true"
              className="absolute -top-1 -right-1 h-2.5 w-2.5 rounded-full bg-brand-600"
            />
          )}
        </button>
      )}
      {open && (
        <div
          role="dialog"
          aria-label="Filters"
          className="absolute top-full right-0 z-30 mt-2 w-80 space-y-4 rounded-2xl border border-gray-200 bg-white p-4 shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <fieldset>
            <legend className="mb-2 text-sm font-semibold text-ink dark:text-white">
              Registered
            </legend>
            <div className="flex flex-wrap gap-2">
              {REGISTERED_PRESETS.map((preset) => {
                const chosen = draft.registeredPreset === preset.value;
                return (
                  <button
                    key={preset.value}
                    type="button"
                    aria-pressed={chosen}
                    onClick={() => change({ registeredPreset: preset.value })}
                    className={`rounded-full border px-3 py-1 text-xs font-medium ${
                      chosen
                        ? 'border-brand-600 bg-brand-600 text-white'
                        : 'border-gray-200 text-ink hover:bg-gray-50 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800'
                    }`}
                  >
                    {preset.label}
                  </button>
                );
              })}
            </div>
            {draft.registeredPreset === 'custom' && (
              <div className="mt-3 grid grid-cols-2 gap-2 text-xs text-ink-muted">
                <label className="flex flex-col gap-1">
                  From
                  <input
                    type="date"
                    value={draft.customFrom}
                    onChange={(e) => change({ customFrom: e.target.value })}
                    className={SELECT}
                  />
                </label>
                <label className="flex flex-col gap-1">
                  To
                  <input
                    type="date"
                    value={draft.customTo}
                    onChange={(e) => change({ customTo: e.target.value })}
                    className={SELECT}
                  />
                </label>
              </div>
            )}
          </fieldset>
          <label className="flex flex-col gap-1 text-sm font-semibold text-ink dark:text-white">
            Gender
            <select
              value={draft.genderFilter}
              onChange={(e) => change({ genderFilter: e.target.value })}
              className={SELECT}
            >
              <option value="all">All</option>
              {genders.map((gender) => (
                <option key={gender} value={gender.toLowerCase()}>
                  {capitalise(gender)}
                </option>
              ))}
            </select>
          </label>
          <label className="flex flex-col gap-1 text-sm font-semibold text-ink dark:text-white">
            Treatment
            <select
              value={draft.treatmentFilter}
              onChange={(e) => change({ treatmentFilter: e.target.value })}
              className={SELECT}
            >
              <option value="all">All</option>
              {treatments.map((treatment) => (
                <option key={treatment} value={treatment}>
                  {treatment}
                </option>
              ))}
            </select>
          </label>
          <div className="flex items-center justify-between gap-2 pt-1">
            <button
              type="button"
              onClick={() => setDraft(START_FILTERS)}
              className="text-sm font-medium text-ink-muted hover:text-ink"
            >
              Clear all
            </button>
            <div className="flex gap-2">
              <button
                type="button"
                onClick={close}
                className="rounded-lg border border-gray-300 px-3 py-1.5 text-sm font-medium text-ink dark:border-slate-700 dark:text-slate-200"
              >
                Cancel
              </button>
              <button
                type="button"
                onClick={() => {
                  onApply(draft);
                  setOpen(false);
                }}
                className="rounded-lg bg-brand-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-brand-700"
              >
                Apply
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
