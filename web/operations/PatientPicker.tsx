import { useId, useState } from 'react';
import { INPUT } from './OperationsUi';
import { useSearch } from '../foundation/backend/useSearch';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { searchPatients, type PatientMatch } from './patientSearch';

/** A patient chosen by searching name or phone, or the chosen one with "Change". */
export function PatientPicker({
  label,
  placeholder,
  rootClinicId,
  patient,
  onChange,
  search,
}: {
  label: string;
  placeholder: string;
  rootClinicId: string | null;
  patient: PatientMatch | null;
  onChange(patient: PatientMatch | null): void;
  search: { minLength: number; limit: number; delayMs: number };
}) {
  const id = useId();
  const [text, setText] = useState('');
  const { minLength, limit, delayMs } = search;
  // Only the answer to the latest text lands; a failed search is said, never listed as none.
  const results = useSearch(
    text,
    (trimmed) => searchPatients(trimmed, rootClinicId, limit),
    [rootClinicId, limit],
    { minLength, delayMs },
  );

  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium text-ink">
        {label}
      </label>
      {patient ? (
        <div className="flex items-center justify-between rounded-lg border border-gray-200 px-3 py-2 text-sm dark:border-slate-700">
          <span>
            <span className="font-semibold text-ink">{patient.name}</span>
            {patient.phone && <span className="ml-2 text-ink-muted">{patient.phone}</span>}
          </span>
          <button
            type="button"
            onClick={() => onChange(null)}
            className="text-sm font-medium text-brand-700 hover:underline"
          >
            Change
          </button>
        </div>
      ) : (
        <>
          <input
            id={id}
            value={text}
            placeholder={placeholder}
            onChange={(event) => setText(event.target.value)}
            className={INPUT}
          />
          {results.status === 'failed' && (
            <ReadFailed
              message={`Could not search patients: ${results.message}`}
              onRetry={results.retry}
            />
          )}
          {results.status === 'data' && results.data.length > 0 && (
            <ul className="max-h-48 overflow-y-auto rounded-lg border border-gray-200 dark:border-slate-700">
              {results.data.map((match) => (
                <li key={match.id}>
                  <button
                    type="button"
                    onClick={() => {
                      onChange(match);
                      setText('');
                      results.clear();
                    }}
                    className="flex w-full justify-between px-3 py-2 text-left text-sm hover:bg-gray-50 dark:hover:bg-slate-800"
                  >
                    <span className="font-medium text-ink">{match.name}</span>
                    <span className="text-ink-muted">{match.phone}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}
