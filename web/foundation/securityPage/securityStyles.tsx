import { Check } from 'lucide-react';
import type { ReactNode } from 'react';

export const FIELD =
  'w-full rounded-lg border border-gray-300 px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none sm:w-56';
export const PRIMARY =
  'rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-50';
export const SECONDARY =
  'rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50 disabled:opacity-50';

export function Chip({ tone, children }: { tone: 'green' | 'amber'; children: ReactNode }) {
  const colours = tone === 'green' ? 'bg-green-50 text-green-700' : 'bg-amber-50 text-amber-700';
  return (
    <span
      className={`inline-flex items-center gap-1 rounded-full px-2.5 py-0.5 text-xs font-semibold ${colours}`}
    >
      {tone === 'green' && <Check aria-hidden="true" className="h-3 w-3" />}
      {children}
    </span>
  );
}

export function VerifiedChip({ verified }: { verified: boolean }) {
  return verified ? <Chip tone="green">Verified</Chip> : <Chip tone="amber">Unverified</Chip>;
}

export function SecurityCard({
  title,
  chip,
  children,
}: {
  title: string;
  chip: ReactNode;
  children: ReactNode;
}) {
  return (
    <section
      aria-label={title}
      className="rounded-2xl border border-gray-200 bg-white p-5 shadow-sm dark:border-slate-800 dark:bg-slate-900"
    >
      <div className="mb-3 flex items-center justify-between gap-3">
        <h2 className="text-base font-semibold text-ink dark:text-white">{title}</h2>
        {chip}
      </div>
      {children}
    </section>
  );
}
