import { Minus, Plus } from 'lucide-react';
import { ErrorBox } from './ErrorBox';
import { HINT, LABEL, PRIMARY_BUTTON, SECONDARY_BUTTON } from './signupStyles';

export const MAIN_FOCUS_CHOICES = [
  'General Dentistry',
  'Orthodontics',
  'Pediatric',
  'Implantology',
  'Cosmetic',
  'Periodontics',
];

export interface PracticeStepProps {
  mainFocus: string;
  chairs: number;
  error: string;
  onChange(changes: { mainFocus?: string; chairs?: number }): void;
  onBack(): void;
  onCreate(): void;
}

export function PracticeStep(props: PracticeStepProps) {
  return (
    <div className="flex flex-col gap-5">
      <div>
        <h1 className="text-xl font-bold text-ink">How do you practise?</h1>
        <p className="mt-1 text-sm text-ink-muted">
          Two quick ones. Both are easy to change once you are in.
        </p>
      </div>
      <fieldset className="flex flex-col gap-2">
        <legend className={`${LABEL} mb-2`}>Main focus</legend>
        <div className="grid grid-cols-3 gap-2">
          {MAIN_FOCUS_CHOICES.map((choice) => {
            const chosen = choice === props.mainFocus;
            return (
              <button
                key={choice}
                type="button"
                aria-pressed={chosen}
                onClick={() => props.onChange({ mainFocus: choice })}
                className={`rounded-lg border px-2 py-2 text-xs font-medium ${chosen ? 'border-brand-700 bg-brand-50 text-brand-900' : 'border-gray-200 text-ink hover:bg-gray-50'}`}
              >
                {choice}
              </button>
            );
          })}
        </div>
      </fieldset>
      <div className="flex flex-col gap-2">
        <span className={LABEL} id="treatment-chairs-label">
          Treatment chairs
        </span>
        <div className="flex items-center gap-3" aria-labelledby="treatment-chairs-label">
          <button
            type="button"
            aria-label="Fewer chairs"
            disabled={props.chairs <= 1}
            onClick={() => props.onChange({ chairs: Math.max(1, props.chairs - 1) })}
            className="rounded-lg border border-gray-300 p-2 disabled:opacity-40"
          >
            <Minus aria-hidden="true" className="h-4 w-4" />
          </button>
          <span className="w-8 text-center text-lg font-semibold text-ink" aria-live="polite">
            {props.chairs}
          </span>
          <button
            type="button"
            aria-label="More chairs"
            onClick={() => props.onChange({ chairs: props.chairs + 1 })}
            className="rounded-lg border border-gray-300 p-2"
          >
            <Plus aria-hidden="true" className="h-4 w-4" />
          </button>
        </div>
        <p className={HINT}>
          Your calendar shows one column per chair, so two appointments can run side by side.
        </p>
      </div>
      <div className="rounded-lg border border-accent-100 bg-accent-50 px-4 py-3 text-sm text-ink">
        <p className="font-semibold">✨ Already done for you</p>
        <ul className="mt-1 space-y-0.5">
          <li>✓ 12 common treatments, priced and ready to edit</li>
          <li>✓ Opening hours set to 8am to 8pm, Monday to Saturday</li>
        </ul>
      </div>
      <ErrorBox error={props.error} />
      <div className="flex gap-3">
        <button type="button" onClick={props.onBack} className={SECONDARY_BUTTON}>
          Back
        </button>
        <button type="button" onClick={props.onCreate} className={PRIMARY_BUTTON}>
          Create my clinic
        </button>
      </div>
    </div>
  );
}
