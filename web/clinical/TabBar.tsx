export interface TabBarProps<K extends string> {
  tabs: readonly (readonly [K, string])[];
  value: K;
  onChange(key: K): void;
  /** "underline" sits on a card's top rule; "pill" is a compact switch. */
  look?: 'underline' | 'pill';
}

const LOOKS = {
  underline: {
    bar: 'flex gap-1',
    tab: '-mb-px border-b-2 px-3 py-2 text-sm font-medium',
    on: 'border-brand-600 text-brand-700 dark:text-brand-300',
    off: 'border-transparent text-ink-muted',
  },
  pill: {
    bar: 'flex rounded-lg bg-gray-100 p-0.5 dark:bg-slate-800',
    tab: 'rounded-md px-3 py-1 text-sm font-medium',
    on: 'bg-white text-brand-700 shadow-sm dark:bg-slate-950 dark:text-brand-300',
    off: 'text-ink-muted dark:text-slate-400',
  },
};

/** A row of tabs of which one is chosen. */
export function TabBar<K extends string>({
  tabs,
  value,
  onChange,
  look = 'underline',
}: TabBarProps<K>) {
  const style = LOOKS[look];
  return (
    <div role="tablist" className={style.bar}>
      {tabs.map(([key, label]) => (
        <button
          key={key}
          type="button"
          role="tab"
          aria-selected={value === key}
          onClick={() => onChange(key)}
          className={`${style.tab} ${value === key ? style.on : style.off}`}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
