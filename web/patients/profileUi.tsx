/** Small pieces the profile's tabs share. */
import type { ReactNode } from 'react';
import { ErrorBoundary } from '../foundation/ui/ErrorBoundary';
import { SectionLoader } from '../foundation/ui/Spinner';

export function Card({
  title,
  link,
  children,
  className = '',
}: {
  title: string;
  link?: { label: string; onClick(): void };
  children: ReactNode;
  className?: string;
}) {
  return (
    <section
      aria-label={title}
      className={`rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900 ${className}`}
    >
      <div className="mb-3 flex items-center justify-between gap-2">
        <h2 className="text-sm font-semibold text-ink dark:text-white">{title}</h2>
        {link && (
          <button
            type="button"
            onClick={link.onClick}
            className="text-xs font-medium text-brand-700 hover:underline dark:text-brand-300"
          >
            {link.label}
          </button>
        )}
      </div>
      {/* A card whose records cannot be drawn leaves the cards beside it. */}
      <ErrorBoundary>{children}</ErrorBoundary>
    </section>
  );
}

export function Loading() {
  return <SectionLoader size="panel" className="text-ink-muted" />;
}

export function Chip({ children, tone = 'grey' }: { children: ReactNode; tone?: Tone }) {
  return (
    <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${TONES[tone]}`}>
      {children}
    </span>
  );
}

export type Tone = 'grey' | 'green' | 'amber' | 'brand' | 'red';

const TONES: Record<Tone, string> = {
  grey: 'bg-gray-100 text-gray-700 dark:bg-slate-800 dark:text-slate-200',
  green: 'bg-emerald-50 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300',
  amber: 'bg-amber-50 text-amber-700 dark:bg-amber-950 dark:text-amber-300',
  brand: 'bg-brand-50 text-brand-700 dark:bg-slate-800 dark:text-brand-200',
  red: 'bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300',
};

export const BUTTON =
  'rounded-lg border border-gray-200 px-3 py-1.5 text-sm font-medium text-ink hover:bg-gray-50 disabled:opacity-50 dark:border-slate-700 dark:text-white dark:hover:bg-slate-800';
export const PRIMARY_BUTTON =
  'rounded-lg bg-brand-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-brand-700 disabled:opacity-50';
export const MUTED = 'text-sm text-ink-muted dark:text-slate-400';
export const INPUT =
  'rounded-lg border border-gray-200 bg-white px-3 py-1.5 text-sm dark:border-slate-700 dark:bg-slate-900 dark:text-white';

/** The dashed box a tab shows in place of an empty list. */
export function EmptyBox({ heading, text }: { heading: string; text: string }) {
  return (
    <div className="rounded-2xl border border-dashed border-gray-300 p-8 text-center dark:border-slate-700">
      <p className="font-medium text-ink dark:text-white">{heading}</p>
      <p className={MUTED}>{text}</p>
    </div>
  );
}

/** A button drawn as an icon alone: its label is both its tooltip and its accessible name. */
export function IconButton({
  label,
  onClick,
  className,
  children,
}: {
  label: string;
  onClick(): void;
  className: string;
  children: ReactNode;
}) {
  return (
    <button type="button" title={label} aria-label={label} onClick={onClick} className={className}>
      {children}
    </button>
  );
}
