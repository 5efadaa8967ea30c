import { Search } from 'lucide-react';
import type { ReactNode } from 'react';

/** A figure of a money tab; with `onOpen` it is a button that opens its breakdown. */
export function FigureCard({
  title,
  value,
  caption,
  onOpen,
}: {
  title: string;
  value: string;
  caption: string;
  onOpen?(): void;
}) {
  const body = (
    <>
      <span className="block text-sm font-medium text-ink-muted">{title}</span>
      <span className="mt-1 block text-2xl font-bold text-ink">{value}</span>
      <span className="mt-2 block text-xs text-ink-muted">{caption}</span>
    </>
  );
  const frame = 'rounded-xl border border-gray-200 bg-white p-4 text-left shadow-sm';
  return onOpen ? (
    <button type="button" onClick={onOpen} className={`${frame} hover:border-brand-300`}>
      {body}
    </button>
  ) : (
    <div className={frame}>{body}</div>
  );
}

/** The page's one search text, as a money tab shows it. */
export function SearchBox({
  value,
  placeholder,
  onChange,
}: {
  value: string;
  placeholder: string;
  onChange(value: string): void;
}) {
  return (
    <label className="relative min-w-48 flex-1">
      <span className="sr-only">{placeholder}</span>
      <Search
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-gray-400"
      />
      <input
        type="search"
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
        className="w-full rounded-lg border border-gray-300 bg-white py-2 pr-3 pl-9 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none"
      />
    </label>
  );
}

export const PRIMARY_BUTTON =
  'rounded-lg bg-brand-900 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-800';
export const SECONDARY_BUTTON =
  'rounded-lg border border-gray-300 bg-white px-4 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50';

/** A list of a money tab: a message instead of rows while loading or when empty. */
export function MoneyTable({
  head,
  loading,
  empty,
  children,
}: {
  head: string[];
  loading: boolean;
  empty: ReactNode | null;
  children: ReactNode;
}) {
  if (loading) return <p className="py-8 text-center text-sm text-ink-muted">Loading...</p>;
  if (empty) return <div className="py-8 text-center">{empty}</div>;
  return (
    <div className="overflow-x-auto rounded-xl border border-gray-200 bg-white">
      <table className="w-full text-sm">
        <thead className="bg-gray-50 text-left text-xs font-semibold tracking-wide text-gray-500 uppercase">
          <tr>
            {head.map((title) => (
              <th key={title} scope="col" className="px-4 py-3 whitespace-nowrap">
                {title}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y divide-gray-100">{children}</tbody>
      </table>
    </div>
  );
}

export const CELL = 'px-4 py-3 align-top';
