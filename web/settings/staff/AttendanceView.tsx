import { ChevronLeft, ChevronRight, Download, Search } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { attendanceDayKey } from '../../foundation/attendance/attendanceDay';
import { backendClient } from '../../foundation/backend/backendClient';
import { downloadTextFile } from '../../foundation/csv/csvText';
import type { BackendResult } from '../../foundation/backend/types';
import { readData, useRead } from '../../foundation/backend/useRead';
import { ReadView } from '../../foundation/ui/ReadView';
import { attendanceCsv, attendanceFileName } from './attendanceCsv';
import {
  ATTENDANCE_STATUSES,
  daysShown,
  hasBegun,
  rangeLabel,
  rowsByMember,
  statusTotals,
  stepAnchor,
  type AttendanceMode,
  type AttendanceRow,
} from './attendanceDays';
import { AttendanceEditDialog } from './AttendanceEditDialog';
import { AttendanceMemberRow } from './AttendanceMemberRow';
import type { StaffRow } from './staffRecords';
import { loadRoster } from './staffRights';
import { INPUT, SECONDARY } from './staffStyles';

const NO_ROWS: ReadonlyMap<string, AttendanceRow> = new Map();
const WEEKDAY = new Intl.DateTimeFormat('en-IN', { weekday: 'short' });

const NO_MEMBERS: StaffRow[] = [];
const NO_DAYS: AttendanceRow[] = [];

/** The roster and its days in the range, read together: either failing fails the sheet. */
async function loadSheet(
  firstKey: string,
  lastKey: string,
): Promise<BackendResult<{ roster: StaffRow[]; rows: AttendanceRow[]; now: Date }>> {
  const [members, days] = await Promise.all([
    loadRoster('name'),
    backendClient
      .from<AttendanceRow>('attendance')
      .select('id, staff_id, date, clock_in_at, clock_out_at, status')
      .gte('date', firstKey)
      .lte('date', lastKey),
  ]);
  const error = members.error ?? days.error;
  if (error) return { data: null, error };
  return {
    data: { roster: members.data ?? [], rows: days.data ?? [], now: new Date() },
    error: null,
  };
}

/** Everyone's days for a week or a month, with marking, correcting and export. */
export function AttendanceView() {
  const [mode, setMode] = useState<AttendanceMode>('week');
  const [anchor, setAnchor] = useState(() => new Date());
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<{ staffId: string; date: string } | null>(null);

  const days = useMemo(() => daysShown(mode, anchor), [mode, anchor]);
  const firstKey = attendanceDayKey(days[0]);
  const lastKey = attendanceDayKey(days[days.length - 1]);

  // Another range shows the spinner at once, not stale rows; its clock is that of the read,
  // so that lines rendered again for another reason match.
  const sheet = useRead(() => loadSheet(firstKey, lastKey), [firstKey, lastKey]);
  const loaded = readData(sheet);
  const roster = loaded?.roster ?? NO_MEMBERS;
  const rows = loaded?.rows ?? NO_DAYS;
  const now = loaded?.now ?? new Date();

  const todayKey = attendanceDayKey(now);
  const shownDays = useMemo(
    () => days.map((day) => ({ day, key: attendanceDayKey(day), begun: hasBegun(day, now) })),
    [days, now],
  );
  const openDay = useCallback((staffId: string, date: string) => setEditing({ staffId, date }), []);
  const byMember = useMemo(() => rowsByMember(rows), [rows]);
  const listed = useMemo(
    () => roster.filter((member) => member.name.toLowerCase().includes(search.toLowerCase())),
    [roster, search],
  );
  const totals = statusTotals(rows);
  const editedMember = editing ? roster.find((member) => member.id === editing.staffId) : undefined;

  const exportCsv = () =>
    downloadTextFile(
      attendanceFileName(days),
      attendanceCsv(days, listed, byMember, new Date()),
      'text/csv',
    );

  return (
    <div className="space-y-4">
      <div className="relative">
        <Search aria-hidden="true" className="absolute top-2.5 left-3 h-4 w-4 text-gray-400" />
        <input
          type="search"
          aria-label="Search employees"
          className={`${INPUT} pl-9`}
          placeholder="Search employees..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div
          role="group"
          aria-label="View"
          className="flex rounded-lg border border-gray-300 p-0.5 dark:border-slate-700"
        >
          {(['week', 'month'] as const).map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={mode === name}
              onClick={() => setMode(name)}
              className={`rounded-md px-3 py-1 text-sm font-medium capitalize ${
                mode === name ? 'bg-brand-900 text-white' : 'text-ink dark:text-slate-200'
              }`}
            >
              {name}
            </button>
          ))}
        </div>
        <button
          type="button"
          aria-label="Previous"
          className={SECONDARY}
          onClick={() => setAnchor((a) => stepAnchor(mode, a, -1))}
        >
          <ChevronLeft aria-hidden="true" className="h-4 w-4" />
        </button>
        <span className="min-w-[10rem] text-center text-sm font-semibold text-ink dark:text-white">
          {rangeLabel(mode, days)}
        </span>
        <button
          type="button"
          aria-label="Next"
          className={SECONDARY}
          onClick={() => setAnchor((a) => stepAnchor(mode, a, 1))}
        >
          <ChevronRight aria-hidden="true" className="h-4 w-4" />
        </button>
        <button
          type="button"
          className={`${SECONDARY} ml-auto`}
          onClick={exportCsv}
          disabled={!loaded}
        >
          <Download aria-hidden="true" className="h-4 w-4" />
          Export
        </button>
      </div>
      <div className="flex flex-wrap items-center gap-3 text-xs text-ink-muted">
        {ATTENDANCE_STATUSES.map(({ key, label, dot }) => (
          <span key={key} className="flex items-center gap-1.5">
            <span aria-hidden="true" className={`h-2.5 w-2.5 rounded-full ${dot}`} />
            {label}
          </span>
        ))}
        {loaded && (
          <>
            <span aria-hidden="true">|</span>
            <span data-testid="attendance-totals">
              {totals.present} present · {totals.late} late · {totals.absent} absent
            </span>
          </>
        )}
      </div>

      <ReadView read={sheet} what="attendance">
        {() => (
          <div className="overflow-x-auto rounded-2xl border border-gray-200 bg-white dark:border-slate-800 dark:bg-slate-900">
            <table className="w-full text-sm">
              <thead className="bg-gray-50 text-xs text-ink-muted dark:bg-slate-800">
                <tr>
                  <th className="sticky left-0 z-10 bg-gray-50 px-4 py-2 text-left font-semibold uppercase dark:bg-slate-800">
                    Employee
                  </th>
                  {days.map((day) => {
                    const key = attendanceDayKey(day);
                    return (
                      <th
                        key={key}
                        className={`px-1.5 py-2 text-center font-medium ${key === todayKey ? 'bg-brand-100 text-brand-900 dark:bg-brand-900 dark:text-white' : ''}`}
                      >
                        <div className="text-sm text-ink dark:text-slate-100">{day.getDate()}</div>
                        <div>{WEEKDAY.format(day)}</div>
                      </th>
                    );
                  })}
                  <th className="px-3 py-2 font-semibold uppercase">Present</th>
                  <th className="px-3 py-2 font-semibold uppercase">Hours</th>
                </tr>
              </thead>
              <tbody>
                {listed.length === 0 ? (
                  <tr>
                    <td colSpan={days.length + 3} className="py-10 text-center text-ink-muted">
                      No staff found.
                    </td>
                  </tr>
                ) : (
                  listed.map((member) => (
                    <AttendanceMemberRow
                      key={member.id}
                      member={member}
                      rows={byMember.get(member.id) ?? NO_ROWS}
                      days={shownDays}
                      now={now}
                      todayKey={todayKey}
                      onOpen={openDay}
                    />
                  ))
                )}
              </tbody>
            </table>
          </div>
        )}
      </ReadView>

      {editing && editedMember && (
        <AttendanceEditDialog
          staffId={editing.staffId}
          date={editing.date}
          staffName={editedMember.name}
          existing={byMember.get(editing.staffId)?.get(editing.date) ?? null}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            sheet.retry();
          }}
        />
      )}
    </div>
  );
}
