import type { SeriesPoint } from './dashboardPeriods';

export interface MonthBarChartProps {
  data: SeriesPoint[];
  selectedKey: string | null;
  onSelect(key: string | null): void;
  format(value: number): string;
}

const SCALE_STEPS = [1, 0.75, 0.5, 0.25, 0];

/** Bars scaled to the largest value; a click chooses a bar, a second click lets it go. */
export function MonthBarChart({ data, selectedKey, onSelect, format }: MonthBarChartProps) {
  const max = Math.max(1, ...data.map((point) => point.value));
  return (
    <div className="flex gap-2">
      <div className="flex h-40 flex-col justify-between pb-5 text-right text-[10px] text-gray-500">
        {SCALE_STEPS.map((step) => (
          <span key={step}>{format(Math.round(max * step))}</span>
        ))}
      </div>
      <div className="flex h-40 flex-1 items-end gap-1">
        {data.map((point) => {
          const share = point.value > 0 ? Math.max((point.value / max) * 100, 3) : 0;
          const selected = point.key === selectedKey;
          return (
            <button
              key={point.key}
              type="button"
              title={`${point.label} · Total: ${format(point.value)}`}
              aria-pressed={selected}
              onClick={() => onSelect(selected ? null : point.key)}
              className="group flex h-full min-w-0 flex-1 flex-col items-center justify-end"
            >
              {point.value > 0 && (
                <span className="mb-0.5 truncate text-[10px] text-gray-600">
                  {format(point.value)}
                </span>
              )}
              <span
                className={`w-full rounded-t ${selected ? 'bg-brand-900' : 'bg-brand-300 group-hover:bg-brand-500'}`}
                style={{ height: `${share}%` }}
              />
              <span className="mt-1 h-4 truncate text-[10px] text-gray-500">{point.label}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
