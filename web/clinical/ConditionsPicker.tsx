import { X } from 'lucide-react';
import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader } from '../foundation/ui/Spinner';
import { MASTER_LIST_TABLES } from '../settings/masterListTables';
import { groupConditions, searchConditions, toConditionRows } from './conditionGroups';

export interface ConditionsPickerProps {
  selected: string[];
  onToggle(name: string): void;
}

/** The clinic's diagnosis list as grouped check boxes, read afresh each time it is shown. */
export function ConditionsPicker({ selected, onToggle }: ConditionsPickerProps) {
  const conditions = useRead(async () => {
    const { data, error } = await backendClient
      .from(MASTER_LIST_TABLES.diagnosis)
      .select('*')
      .limit(500);
    return error ? { data: null, error } : { data: toConditionRows(data ?? []), error: null };
  }, []);
  const [search, setSearch] = useState('');

  return (
    <div className="space-y-2">
      {selected.length > 0 && (
        <div className="flex flex-wrap gap-1.5">
          {selected.map((name) => (
            <span
              key={name}
              className="inline-flex items-center gap-1 rounded-full bg-violet-100 px-2 py-0.5 text-xs text-violet-800 dark:bg-violet-950 dark:text-violet-200"
            >
              {name}
              <button type="button" aria-label={`Remove ${name}`} onClick={() => onToggle(name)}>
                ×
              </button>
            </span>
          ))}
        </div>
      )}
      <div className="relative">
        <input
          type="search"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Search conditions..."
          aria-label="Search conditions"
          className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
        />
        {search && (
          <button
            type="button"
            aria-label="Clear search"
            onClick={() => setSearch('')}
            className="absolute top-2.5 right-2 text-gray-400"
          >
            <X aria-hidden="true" className="h-4 w-4" />
          </button>
        )}
      </div>
      <div className="max-h-64 space-y-3 overflow-y-auto rounded-lg border border-gray-100 p-2 dark:border-slate-800">
        <ReadView
          read={conditions}
          what="the conditions"
          loading={<SectionLoader size="panel" />}
          className="p-2"
        >
          {(rows) => {
            const groups = groupConditions(searchConditions(rows, search));
            return groups.length === 0 ? (
              <p className="text-sm text-ink-muted">No conditions found.</p>
            ) : (
              groups.map(({ group, rows: groupRows }) => (
                <section key={group} aria-label={group}>
                  <h4 className="mb-1 text-xs font-semibold tracking-wide text-ink-muted uppercase dark:text-slate-400">
                    {group}
                  </h4>
                  {groupRows.map((row) => (
                    <label
                      key={row.id}
                      title={row.description ?? undefined}
                      className="flex items-center gap-2 py-0.5 text-sm"
                    >
                      <input
                        type="checkbox"
                        checked={selected.includes(row.name)}
                        onChange={() => onToggle(row.name)}
                      />
                      {row.name}
                    </label>
                  ))}
                </section>
              ))
            );
          }}
        </ReadView>
      </div>
    </div>
  );
}
