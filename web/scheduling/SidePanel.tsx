import { ReadFailed } from '../foundation/ui/ReadFailed';
import {
  doctorColor,
  UNASSIGNED_COLOR,
  UNASSIGNED_KEY,
  type Doctor,
  type DoctorFilter,
} from './calendarModel';
import { MiniMonth } from './MiniMonth';
import { withDoctorTitle } from '../foundation/ui/doctorTitle';

export interface SidePanelProps {
  date: Date;
  today: Date;
  expanded: boolean;
  onToggle(): void;
  onStepMonth(direction: 1 | -1): void;
  onPickDay(day: Date): void;
  hasAppointments(day: Date): boolean;
  doctors: Doctor[];
  filter: DoctorFilter;
  /** The server's counts; an entry without one shows none. */
  counts: Map<string, number>;
  /** The doctors could not be read: the list is not shown as if it were complete. */
  teamFailed: boolean;
  onRetryTeam(): void;
  onFilterChange(key: string, shown: boolean): void;
  onHideAll(): void;
}

export function SidePanel(props: SidePanelProps) {
  const { doctors, filter, counts } = props;
  return (
    <aside aria-label="Calendar filters" className="flex w-64 shrink-0 flex-col gap-6">
      <div className="rounded-2xl border border-gray-200 bg-white p-4">
        <MiniMonth
          month={props.date}
          selected={props.date}
          today={props.today}
          onPick={props.onPickDay}
          onStep={props.onStepMonth}
          mark={(day) => ({ dot: props.hasAppointments(day) })}
          onHeadingClick={props.onToggle}
          expanded={props.expanded}
        />
      </div>
      <div className="rounded-2xl border border-gray-200 bg-white p-4">
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-sm font-semibold text-ink">Team Members</h2>
          <button
            type="button"
            onClick={props.onHideAll}
            className="text-xs font-medium text-brand-700 hover:underline"
          >
            Hide all
          </button>
        </div>
        {props.teamFailed ? (
          <ReadFailed message="Could not load the team members." onRetry={props.onRetryTeam} />
        ) : (
          <ul className="flex flex-col gap-2 text-sm">
            <FilterEntry
              label="Unassigned"
              dot={UNASSIGNED_COLOR.dot}
              count={counts.get(UNASSIGNED_KEY)}
              checked={filter[UNASSIGNED_KEY] !== false}
              onChange={(shown) => props.onFilterChange(UNASSIGNED_KEY, shown)}
            />
            {doctors.map((doctor, index) => (
              <FilterEntry
                key={doctor.id}
                label={withDoctorTitle(doctor.name)}
                dot={doctorColor(index).dot}
                count={counts.get(doctor.id)}
                checked={filter[doctor.id] !== false}
                onChange={(shown) => props.onFilterChange(doctor.id, shown)}
              />
            ))}
          </ul>
        )}
      </div>
    </aside>
  );
}

function FilterEntry({
  label,
  dot,
  count,
  checked,
  onChange,
}: {
  label: string;
  dot: string;
  count: number | undefined;
  checked: boolean;
  onChange(shown: boolean): void;
}) {
  return (
    <li>
      <label className="flex cursor-pointer items-center gap-2">
        <input
          type="checkbox"
          checked={checked}
          onChange={(event) => onChange(event.target.checked)}
          className="h-4 w-4 rounded border-gray-300"
        />
        <span aria-hidden="true" className="h-2.5 w-2.5 rounded-full" style={{ background: dot }} />
        <span className="min-w-0 flex-1 truncate">{label}</span>
        {count !== undefined && <span className="text-xs text-ink-muted">{count}</span>}
      </label>
    </li>
  );
}
