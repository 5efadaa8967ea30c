import { CalendarClock, CheckCircle2, HeartPulse } from 'lucide-react';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../foundation/ui/CloseButton';
import {
  NEXT_VISIT_PHRASES,
  NEXT_VISIT_PRESETS,
  NOT_SPECIFIED,
  isNextVisitDate,
  presetCaption,
  presetDate,
} from './nextVisit';

export interface NextVisitDialogProps {
  open: boolean;
  value: string;
  onSave(value: string): void;
  onClose(): void;
}

const PHRASE_ICONS = [HeartPulse, CheckCircle2, CalendarClock];

/** Where the doctor chooses when the patient comes back. */
export function NextVisitDialog({ open, ...props }: NextVisitDialogProps) {
  // Mounted afresh at every opening, so each one starts from the value.
  return open ? <NextVisitChooser {...props} /> : null;
}

function NextVisitChooser({ value, onSave, onClose }: Omit<NextVisitDialogProps, 'open'>) {
  const [choice, setChoice] = useState(() =>
    !value || value === NOT_SPECIFIED ? 'Decide later' : value,
  );
  const [exactDay, setExactDay] = useState(() => (isNextVisitDate(value) ? value : ''));

  const save = (next: string) => {
    onSave(next);
    onClose();
  };
  const presets = NEXT_VISIT_PRESETS.map((preset) => ({ ...preset, day: presetDate(preset.days) }));

  return createPortal(
    <div className="fixed inset-0 z-[55] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50" />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="next-visit-title"
        className="relative flex max-h-[90vh] w-full max-w-md flex-col overflow-hidden rounded-2xl bg-white shadow-xl dark:bg-slate-900 dark:text-slate-100"
      >
        <div className="flex items-start justify-between gap-3 border-b border-gray-100 px-5 py-4 dark:border-slate-800">
          <div>
            <h2 id="next-visit-title" className="text-lg font-semibold">
              Next visit
            </h2>
            <p className="text-sm text-ink-muted dark:text-slate-400">
              When should this patient come back?
            </p>
          </div>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1.5 hover:bg-gray-100 dark:hover:bg-slate-800"
          />
        </div>

        <div className="space-y-5 overflow-y-auto px-5 py-4">
          <section>
            <h3 className="mb-2 text-xs font-semibold uppercase text-ink-muted dark:text-slate-400">
              Come back in
            </h3>
            <div className="grid grid-cols-3 gap-2">
              {presets.map((preset) => {
                const chosen = choice === preset.day;
                return (
                  <button
                    key={preset.label}
                    type="button"
                    aria-pressed={chosen}
                    onClick={() => {
                      setExactDay('');
                      setChoice(preset.day);
                    }}
                    className={`rounded-lg border px-2 py-2 text-center ${
                      chosen
                        ? 'border-brand-600 bg-brand-50 text-brand-800 dark:bg-brand-950 dark:text-brand-100'
                        : 'border-gray-200 hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800'
                    }`}
                  >
                    <span className="block text-sm font-semibold">{preset.label}</span>
                    <span className="block text-xs text-ink-muted dark:text-slate-400">
                      {presetCaption(preset.day)}
                    </span>
                  </button>
                );
              })}
            </div>
          </section>

          <section>
            <label
              htmlFor="next-visit-day"
              className="mb-2 block text-xs font-semibold uppercase text-ink-muted dark:text-slate-400"
            >
              Or pick an exact day
            </label>
            <input
              id="next-visit-day"
              type="date"
              value={exactDay}
              onChange={(event) => {
                setExactDay(event.target.value);
                setChoice(event.target.value);
              }}
              className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
            />
            <p className="mt-1 text-xs text-ink-muted dark:text-slate-400">
              Use this for a scheduled procedure, a suture removal, or a lab fitting.
            </p>
          </section>

          <section>
            <h3 className="mb-2 text-xs font-semibold uppercase text-ink-muted dark:text-slate-400">
              No fixed date
            </h3>
            <div className="space-y-2" role="radiogroup" aria-label="No fixed date">
              {NEXT_VISIT_PHRASES.map((phrase, index) => {
                const Icon = PHRASE_ICONS[index];
                const chosen = choice === phrase.value;
                return (
                  <button
                    key={phrase.value}
                    type="button"
                    role="radio"
                    aria-checked={chosen}
                    onClick={() => {
                      setExactDay('');
                      setChoice(phrase.value);
                    }}
                    className={`flex w-full items-center gap-3 rounded-lg border px-3 py-2 text-left ${
                      chosen
                        ? 'border-brand-600 bg-brand-50 dark:bg-brand-950'
                        : 'border-gray-200 hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800'
                    }`}
                  >
                    <Icon
                      aria-hidden="true"
                      className="h-5 w-5 shrink-0 text-brand-600 dark:text-brand-300"
                    />
                    <span className="min-w-0 flex-1">
                      <span className="block text-sm font-medium">{phrase.value}</span>
                      <span className="block text-xs text-ink-muted dark:text-slate-400">
                        {phrase.description}
                      </span>
                    </span>
                    <span
                      aria-hidden="true"
                      className={`h-3.5 w-3.5 shrink-0 rounded-full border-2 ${
                        chosen
                          ? 'border-brand-600 bg-brand-600'
                          : 'border-gray-300 dark:border-slate-600'
                      }`}
                    />
                  </button>
                );
              })}
            </div>
          </section>
        </div>

        <div className="flex flex-wrap items-center gap-2 border-t border-gray-100 px-5 py-3 dark:border-slate-800">
          <button
            type="button"
            onClick={() => save(NOT_SPECIFIED)}
            className="mr-auto text-sm font-medium text-ink-muted underline hover:text-ink dark:text-slate-400"
          >
            No next visit set
          </button>
          <div className="ml-auto flex gap-2">
            <button
              type="button"
              onClick={onClose}
              className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
            >
              Cancel
            </button>
            <button
              type="button"
              disabled={!choice}
              onClick={() => save(choice)}
              className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-50"
            >
              Set next visit
            </button>
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
