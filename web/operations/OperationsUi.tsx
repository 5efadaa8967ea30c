import { MoreHorizontal } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';

export const CARD =
  'rounded-2xl border border-gray-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900';
export const PRIMARY_BUTTON =
  'inline-flex items-center justify-center gap-2 rounded-lg bg-brand-900 px-3 py-2 text-sm font-semibold text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-60';
export const SECONDARY_BUTTON =
  'inline-flex items-center justify-center gap-2 rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-ink hover:bg-gray-50 disabled:opacity-60 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100 dark:hover:bg-slate-800';
/** A text box or select that sizes to its content; INPUT fills its row. */
export const FIELD =
  'rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none dark:border-slate-700 dark:bg-slate-950 dark:text-slate-100';
export const INPUT = `w-full ${FIELD}`;
export const TABLE_HEAD =
  'border-b border-gray-100 text-xs text-ink-muted uppercase dark:border-slate-800';
export const CELL = 'px-4 py-3 align-top';

export const TONES: Record<string, string> = {
  red: 'bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300',
  rose: 'bg-rose-50 text-rose-700 dark:bg-rose-950 dark:text-rose-300',
  amber: 'bg-amber-50 text-amber-700 dark:bg-amber-950 dark:text-amber-300',
  green: 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300',
  emerald: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300',
  blue: 'bg-blue-50 text-blue-700 dark:bg-blue-950 dark:text-blue-300',
  sky: 'bg-sky-50 text-sky-700 dark:bg-sky-950 dark:text-sky-300',
  violet: 'bg-violet-50 text-violet-700 dark:bg-violet-950 dark:text-violet-300',
  grey: 'bg-gray-100 text-gray-700 dark:bg-slate-800 dark:text-slate-300',
};

export function Pill({ tone, children }: { tone: string; children: ReactNode }) {
  return (
    <span
      className={`inline-flex items-center rounded-full px-2.5 py-0.5 text-xs font-semibold ${TONES[tone] ?? TONES.grey}`}
    >
      {children}
    </span>
  );
}

export function Tabs<K extends string>({
  tabs,
  current,
  onChange,
}: {
  tabs: readonly { key: K; label: string }[];
  current: K;
  onChange(key: K): void;
}) {
  return (
    <div
      role="tablist"
      className="mb-5 flex gap-1 overflow-x-auto border-b border-gray-200 dark:border-slate-800"
    >
      {tabs.map((tab) => (
        <button
          key={tab.key}
          type="button"
          role="tab"
          aria-selected={tab.key === current}
          onClick={() => onChange(tab.key)}
          className={`-mb-px border-b-2 px-4 py-2 text-sm font-semibold whitespace-nowrap ${
            tab.key === current
              ? 'border-brand-700 text-brand-800 dark:border-brand-300 dark:text-brand-200'
              : 'border-transparent text-ink-muted hover:text-ink'
          }`}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

export function StatCard({
  title,
  value,
  caption,
}: {
  title: string;
  value: ReactNode;
  caption: string;
}) {
  return (
    <div className={`${CARD} p-4`}>
      <p className="text-xs font-semibold tracking-wide text-ink-muted uppercase">{title}</p>
      <p className="mt-1 text-2xl font-bold text-ink dark:text-white">{value}</p>
      <p className="mt-1 text-xs text-ink-muted">{caption}</p>
    </div>
  );
}

/** The "More" menu: a button and items; choosing an item or clicking elsewhere closes it. */
export function MoreMenu({ items }: { items: { label: string; onSelect(): void }[] }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  usePressOutside(box, open, () => setOpen(false));
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className={SECONDARY_BUTTON}
      >
        <MoreHorizontal aria-hidden="true" className="h-4 w-4" />
        More
      </button>
      {open && (
        <div
          role="menu"
          className="absolute right-0 z-20 mt-1 w-44 rounded-lg border border-gray-200 bg-white py-1 shadow-lg dark:border-slate-700 dark:bg-slate-900"
        >
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                item.onSelect();
              }}
              className="block w-full px-3 py-2 text-left text-sm text-ink hover:bg-gray-50 dark:text-slate-100 dark:hover:bg-slate-800"
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function EmptyState({ title, line }: { title: string; line: string }) {
  return (
    <div className="px-4 py-10 text-center">
      <p className="font-semibold text-ink dark:text-white">{title}</p>
      <p className="mt-1 text-sm text-ink-muted">{line}</p>
    </div>
  );
}
