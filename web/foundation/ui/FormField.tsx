import { ChevronDown } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { DictationButton } from './DictationButton';
import { appendDictation } from './speechRecognition';

export interface FieldDescriptor {
  label: string;
  value: string;
  onChange(value: string): void;
  options?: { value: string; label: string }[];
  voice?: boolean;
  type?: string;
  /** The step of a number field. */
  step?: string;
  placeholder?: string;
  required?: boolean;
  /** Honoured by selections only. */
  disabled?: boolean;
  /** A problem with the value, shown under the field and announced with it. */
  error?: string | null;
}

const CONTROL =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

export function FormField({ field, children }: { field: FieldDescriptor; children?: ReactNode }) {
  const id = useId();
  const errorId = `${id}-error`;
  const invalid = field.error ? { 'aria-invalid': true, 'aria-describedby': errorId } : {};
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium text-ink">
        {field.label}
      </label>
      {field.options ? (
        <div className="relative">
          <select
            id={id}
            value={field.value}
            required={field.required}
            disabled={field.disabled}
            {...invalid}
            onChange={(event) => field.onChange(event.target.value)}
            className={`${CONTROL} appearance-none pr-9 disabled:bg-gray-100`}
          >
            {field.options.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
          <ChevronDown
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 right-3 h-4 w-4 -translate-y-1/2 text-gray-400"
          />
        </div>
      ) : (
        <div className="relative">
          <input
            id={id}
            type={field.type ?? 'text'}
            step={field.step}
            value={field.value}
            placeholder={field.placeholder}
            required={field.required}
            {...invalid}
            onChange={(event) => field.onChange(event.target.value)}
            className={`${CONTROL} ${field.voice ? 'pr-10' : ''}`}
          />
          {field.voice && (
            <DictationButton
              className="absolute top-1/2 right-1.5 -translate-y-1/2"
              onResult={(text) => field.onChange(appendDictation(field.value, text))}
            />
          )}
        </div>
      )}
      {field.error && (
        <p id={errorId} className="text-sm text-red-700">
          {field.error}
        </p>
      )}
      {children}
    </div>
  );
}
