import { RegionPicture } from './RegionExamPanel';
import { REGION_PICTURE_KEYS, isRegionExamined, type RegionMap } from './regionExam';

export interface RegionGridProps {
  regions: readonly { key: string; label: string }[];
  entries: RegionMap;
  tall?: boolean;
  onOpen(key: string): void;
}

/** One card per region or side; a card opens its examination panel. */
export function RegionGrid({ regions, entries, tall = false, onOpen }: RegionGridProps) {
  return (
    <div className={`grid gap-3 ${tall ? 'grid-cols-3' : 'grid-cols-2 sm:grid-cols-4'}`}>
      {regions.map(({ key, label }) => {
        const entry = entries[key];
        const examined = isRegionExamined(entry);
        return (
          <button
            key={key}
            type="button"
            onClick={() => onOpen(key)}
            className={`flex flex-col items-center gap-2 rounded-xl border-2 bg-white p-3 text-center transition hover:shadow dark:bg-slate-900 ${
              examined
                ? 'border-slate-700 dark:border-slate-300'
                : 'border-gray-200 dark:border-slate-800'
            }`}
          >
            {REGION_PICTURE_KEYS.includes(key) ? (
              <RegionPicture pictureKey={key} className={tall ? 'h-28 w-full' : 'h-20 w-full'} />
            ) : (
              <span className="text-xs text-ink-muted">{key}</span>
            )}
            <span className="text-xs font-semibold tracking-wide uppercase">{label}</span>
            {typeof entry?.diagnosis === 'string' && entry.diagnosis && (
              <span className="w-full truncate text-xs text-ink-muted dark:text-slate-400">
                {entry.diagnosis}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
