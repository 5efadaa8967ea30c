import type { ReactNode } from 'react';
import { Spinner } from '../foundation/ui/Spinner';

export function SettingsCard({
  title,
  subtitle,
  children,
}: {
  title: string;
  subtitle: string;
  children: ReactNode;
}) {
  return (
    <section className="rounded-xl border border-gray-200 bg-white p-6 dark:[&_label]:text-slate-100">
      <h2 className="text-base font-semibold text-ink">{title}</h2>
      <p className="mb-5 text-sm text-ink-muted">{subtitle}</p>
      <div className="flex flex-col gap-4">{children}</div>
    </section>
  );
}

export function SaveButton({
  busy,
  disabled,
  onClick,
  label = 'Save Changes',
}: {
  busy: boolean;
  disabled?: boolean;
  onClick(): void;
  label?: string;
}) {
  return (
    <div>
      <button
        type="button"
        onClick={onClick}
        disabled={busy || disabled}
        className="inline-flex items-center gap-2 rounded-lg bg-accent-700 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-800 disabled:cursor-not-allowed disabled:opacity-60"
      >
        {busy && <Spinner />}
        {label}
      </button>
    </div>
  );
}

export function ErrorBox({ message, onClose }: { message: string; onClose?(): void }) {
  return (
    <div
      role="alert"
      className="mb-4 flex items-start justify-between gap-3 rounded-lg border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700"
    >
      <span className="whitespace-pre-line">{message}</span>
      {onClose && (
        <button type="button" aria-label="Dismiss" onClick={onClose} className="font-bold">
          ×
        </button>
      )}
    </div>
  );
}

export const INPUT_CLASS =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none disabled:bg-gray-100';

/** Inputs inside a modal, which keeps its light look in either theme. */
export const DIALOG_INPUT_CLASS =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none disabled:bg-gray-100';
