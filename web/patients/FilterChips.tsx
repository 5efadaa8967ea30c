import type { Chip } from './profileFiles';

export interface FilterChipsProps<K extends string> {
  label: string;
  chips: readonly Chip<K>[];
  value: K;
  onChange(value: K): void;
}

/** A row of chips of which one filters the list below it. */
export function FilterChips<K extends string>({
  label,
  chips,
  value,
  onChange,
}: FilterChipsProps<K>) {
  return (
    <div role="group" aria-label={label} className="flex flex-wrap gap-2">
      {chips.map((chip) => (
        <button
          key={chip.key}
          type="button"
          aria-pressed={chip.key === value}
          onClick={() => onChange(chip.key)}
          className={`rounded-full border px-3 py-1 text-xs font-medium ${
            chip.key === value
              ? 'border-brand-600 bg-brand-600 text-white'
              : 'border-gray-200 text-ink hover:bg-gray-50 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800'
          }`}
        >
          {chip.label}
        </button>
      ))}
    </div>
  );
}
