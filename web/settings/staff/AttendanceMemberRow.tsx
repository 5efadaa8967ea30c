import { memo } from 'react';
import { hoursLabel, memberFigures, statusInfo, type AttendanceRow } from './attendanceDays';
import { initialOf, type StaffRow } from './staffRecords';

export interface ShownDay {
  day: Date;
  key: string;
  begun: boolean;
}

function capitalised(text: string | null): string {
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : '';
}

/** One member's line of the attendance grid; unchanged lines are not rendered again. */
export const AttendanceMemberRow = memo(function AttendanceMemberRow({
  member,
  rows,
  days,
  now,
  todayKey,
  onOpen,
}: {
  member: StaffRow;
  rows: ReadonlyMap<string, AttendanceRow>;
  days: readonly ShownDay[];
  now: Date;
  todayKey: string;
  onOpen(staffId: string, date: string): void;
}) {
  const figures = memberFigures(
    days.map(({ day }) => day),
    rows,
    now,
  );
  return (
    <tr className="border-t border-gray-100 dark:border-slate-800">
      <td className="sticky left-0 z-10 bg-white px-4 py-2 dark:bg-slate-900">
        <div className="flex items-center gap-2">
          {member.photo_url ? (
            <img src={member.photo_url} alt="" className="h-8 w-8 rounded-full object-cover" />
          ) : (
            <span
              aria-hidden="true"
              className="flex h-8 w-8 items-center justify-center rounded-full bg-brand-900 text-xs font-semibold text-white"
            >
              {initialOf(member.name)}
            </span>
          )}
          <div>
            <div className="font-medium whitespace-nowrap text-ink dark:text-white">
              {member.name}
            </div>
            <div className="text-xs text-ink-muted">{capitalised(member.role)}</div>
          </div>
        </div>
      </td>
      {days.map(({ key, begun }) => {
        const row = rows.get(key);
        const info = row ? statusInfo(row.status) : undefined;
        const label = info?.label ?? row?.status;
        return (
          <td
            key={key}
            className={`px-1.5 py-2 text-center ${key === todayKey ? 'bg-brand-50 dark:bg-slate-800' : ''}`}
          >
            {!begun ? (
              <span className="text-gray-300 dark:text-slate-600">—</span>
            ) : row ? (
              <button
                type="button"
                title={label}
                aria-label={`${member.name} ${key}: ${label}`}
                onClick={() => onOpen(member.id, key)}
                className="inline-flex h-6 w-6 items-center justify-center"
              >
                <span className={`h-3 w-3 rounded-full ${info?.dot ?? 'bg-gray-400'}`} />
              </button>
            ) : (
              <button
                type="button"
                aria-label={`Mark ${member.name} ${key}`}
                onClick={() => onOpen(member.id, key)}
                className="rounded px-1 text-xs font-medium text-brand-700 hover:bg-brand-50 dark:text-brand-300 dark:hover:bg-slate-800"
              >
                Mark
              </button>
            )}
          </td>
        );
      })}
      <td className="px-3 py-2 text-center whitespace-nowrap text-ink dark:text-slate-100">
        {figures.present}/{figures.elapsed}
      </td>
      <td className="px-3 py-2 text-center whitespace-nowrap text-ink dark:text-slate-100">
        {hoursLabel(figures.workedMs)}
      </td>
    </tr>
  );
});
