import { CalendarDays } from 'lucide-react';
import { useState } from 'react';
import { formatNextVisit } from './nextVisit';
import { NextVisitDialog } from './NextVisitDialog';

/** "Next Visit" at the foot of the case paper: the value, and the dialog that changes it. */
export function NextVisitControl({
  value,
  onChange,
}: {
  value: string;
  onChange(value: string): void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <div className="mr-auto flex min-w-0 items-center gap-2">
      <span className="hidden text-xs font-medium text-ink-muted sm:inline dark:text-slate-400">
        Next Visit
      </span>
      <button
        type="button"
        aria-label={`Next Visit: ${formatNextVisit(value)}`}
        onClick={() => setOpen(true)}
        className="inline-flex min-w-0 items-center gap-1.5 rounded-lg border border-gray-300 px-3 py-2 text-sm font-medium hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
      >
        <CalendarDays aria-hidden="true" className="h-4 w-4 shrink-0" />
        <span className="truncate">{formatNextVisit(value)}</span>
      </button>
      <NextVisitDialog open={open} value={value} onSave={onChange} onClose={() => setOpen(false)} />
    </div>
  );
}
