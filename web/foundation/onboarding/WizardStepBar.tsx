import { Check } from 'lucide-react';
import { Fragment } from 'react';

const STEP_NAMES = ['Clinic', 'Practice', 'Verify'];

/** The three steps in a row: passed ones ticked, the current one filled with the accent. */
export function WizardStepBar({ step }: { step: number }) {
  return (
    <ol className="mb-6 flex items-center gap-2" aria-label="Sign-up steps">
      {STEP_NAMES.map((name, index) => {
        const number = index + 1;
        const passed = number < step;
        const current = number === step;
        return (
          <Fragment key={name}>
            <li
              aria-current={current ? 'step' : undefined}
              className={`flex items-center gap-2 text-xs font-semibold ${current ? 'text-ink' : 'text-ink-muted'}`}
            >
              <span
                className={`flex h-6 w-6 items-center justify-center rounded-full ${
                  passed
                    ? 'bg-accent-100 text-accent-700'
                    : current
                      ? 'bg-accent-500 text-white'
                      : 'bg-gray-100 text-ink-muted'
                }`}
              >
                {passed ? <Check aria-hidden="true" className="h-3.5 w-3.5" /> : number}
              </span>
              {name}
            </li>
            {number < STEP_NAMES.length && (
              <li
                aria-hidden="true"
                className={`h-0.5 flex-1 rounded ${passed ? 'bg-accent-500' : 'bg-gray-200'}`}
              />
            )}
          </Fragment>
        );
      })}
    </ol>
  );
}
