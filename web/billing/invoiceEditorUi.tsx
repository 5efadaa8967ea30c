/** Looks and small pieces the invoice editor's views share. */

export const button =
  'rounded-lg px-3 py-2 text-sm font-medium disabled:opacity-50 border border-slate-300 dark:border-slate-600';
export const primary =
  'rounded-lg bg-violet-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50';
export const input =
  'rounded-lg border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800';

export const createdOn = (text: string) =>
  new Date(text).toLocaleString('en-GB', {
    day: '2-digit',
    month: 'short',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });

/** The typed number, or the fallback when the field is empty or not a number. */
export const numberOr = (text: string, fallback: number) => {
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) ? value : fallback;
};

export function Row({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={`flex justify-between ${strong ? 'font-semibold' : ''}`}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

export function Card({
  title,
  value,
  note,
  alert,
}: {
  title: string;
  value: string;
  note?: string;
  alert?: boolean;
}) {
  return (
    <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
      <div className="text-xs text-slate-500 dark:text-slate-400">{title}</div>
      <div className={`font-semibold ${alert ? 'text-rose-600 dark:text-rose-400' : ''}`}>
        {value}
      </div>
      {note && <div className="text-xs text-slate-500 dark:text-slate-400">{note}</div>}
    </div>
  );
}
