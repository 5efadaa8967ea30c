import { OPERATING_DAYS, type OperatingHours } from './clinicSettingsRow';
import { dayHours, editDay, toggleBreak } from './clinicDetailsTabs';
import { INPUT_CLASS } from './SettingsCard';

const TIME = `${INPUT_CLASS} w-28`;

export function ClinicTimingsTab({
  hours,
  onChange,
}: {
  hours: OperatingHours;
  onChange(hours: OperatingHours): void;
}) {
  return (
    <div className="flex flex-col divide-y divide-gray-100">
      {OPERATING_DAYS.map((day) => {
        const entry = dayHours(hours, day);
        return (
          <div key={day} data-day={day} className="flex flex-wrap items-center gap-3 py-3">
            <span className="w-28 text-sm font-medium text-ink">{day}</span>
            <input
              type="time"
              aria-label={`${day} opens`}
              value={entry.open}
              disabled={entry.closed}
              onChange={(event) => onChange(editDay(hours, day, { open: event.target.value }))}
              className={TIME}
            />
            <span className="text-sm text-ink-muted">to</span>
            <input
              type="time"
              aria-label={`${day} closes`}
              value={entry.close}
              disabled={entry.closed}
              onChange={(event) => onChange(editDay(hours, day, { close: event.target.value }))}
              className={TIME}
            />
            <label className="flex items-center gap-2 text-sm text-ink">
              <input
                type="checkbox"
                checked={entry.closed}
                onChange={(event) =>
                  onChange(editDay(hours, day, { closed: event.target.checked }))
                }
              />
              Closed
            </label>
            {!entry.closed && (
              <label className="flex items-center gap-2 text-sm text-ink">
                <input
                  type="checkbox"
                  checked={entry.hasBreak === true}
                  onChange={(event) => onChange(toggleBreak(hours, day, event.target.checked))}
                />
                Break (e.g. lunch)
              </label>
            )}
            {!entry.closed && entry.hasBreak && (
              <span className="flex items-center gap-2">
                <input
                  type="time"
                  aria-label={`${day} break starts`}
                  value={entry.breakStart ?? ''}
                  onChange={(event) =>
                    onChange(editDay(hours, day, { breakStart: event.target.value }))
                  }
                  className={TIME}
                />
                <span className="text-sm text-ink-muted">to</span>
                <input
                  type="time"
                  aria-label={`${day} break ends`}
                  value={entry.breakEnd ?? ''}
                  onChange={(event) =>
                    onChange(editDay(hours, day, { breakEnd: event.target.value }))
                  }
                  className={TIME}
                />
                <span className="text-xs text-ink-muted">Not bookable</span>
              </span>
            )}
          </div>
        );
      })}
    </div>
  );
}
