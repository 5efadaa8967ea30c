import { useId, useState } from 'react';
import { INPUT } from './OperationsUi';
import type { PatientMatch } from './patientSearch';
import { usePatientSearch } from './usePatientSearch';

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
  const [results, clearResults] = usePatientSearch(text, rootClinicId, search);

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
          {results.length > 0 && (
            <ul className="max-h-48 overflow-y-auto rounded-lg border border-gray-200 dark:border-slate-700">
              {results.map((match) => (
                <li key={match.id}>
                  <button
                    type="button"
                    onClick={() => {
                      onChange(match);
                      setText('');
                      clearResults();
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
