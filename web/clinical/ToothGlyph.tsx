import {
  TOOTH_PICTURE_KEYS,
  statusColor,
  toothPictureUrl,
  type Tooth,
  type ToothChartEntry,
} from './toothIdentity';

export interface ToothGlyphProps {
  tooth: Tooth;
  entry: ToothChartEntry | undefined;
  selected?: boolean;
  compact?: boolean;
}

/** "Tooth 16 (molar) — existing work" */
export function toothHoverText(tooth: Tooth, status: string | undefined): string {
  const base = `Tooth ${tooth.label} (${tooth.type})`;
  return status ? `${base} — ${status.replace(/_/g, ' ')}` : base;
}

/** One tooth: its label and its picture, or its silhouette filled with the status colour. */
export function ToothGlyph({ tooth, entry, selected = false, compact = false }: ToothGlyphProps) {
  const status = entry?.status;
  const color = status && status !== 'healthy' ? statusColor(status) : null;
  const hasPicture = TOOTH_PICTURE_KEYS.includes(tooth.imageKey);
  const url = toothPictureUrl(tooth.imageKey);
  // A compact tooth takes a sixteenth of its chart's width, less the gaps, up to 1.5 rem.
  const size = compact
    ? 'h-10 w-[min(1.5rem,calc((100cqw_-_2.5rem)/16))]'
    : 'h-12 w-4 sm:h-20 sm:w-12';

  return (
    <span className="flex flex-col items-center gap-0.5" title={toothHoverText(tooth, status)}>
      <span
        className={`font-semibold ${compact ? 'text-[9px]' : 'text-[9px] sm:text-[11px]'} ${
          selected ? 'text-violet-600 dark:text-violet-400' : 'text-ink-muted dark:text-slate-400'
        }`}
      >
        {tooth.label}
      </span>
      <span
        className={`relative flex items-center justify-center rounded-lg ${size} ${
          selected ? 'bg-violet-100 ring-2 ring-violet-500 dark:bg-violet-950' : ''
        }`}
      >
        {!hasPicture ? (
          <span className="flex h-full w-full items-center justify-center rounded-full border border-dashed border-gray-400 text-[9px] text-ink-muted">
            {tooth.imageKey}
          </span>
        ) : color ? (
          // The wrapper's outline keeps dark statuses visible on a dark page; a filter on
          // the masked element itself would be cut away by its own mask.
          <span className="block h-full w-full dark:drop-shadow-[0_0_1px_rgba(255,255,255,0.9)]">
            <span
              data-status={status}
              aria-hidden="true"
              className={`block h-full w-full ${selected ? 'scale-110' : ''}`}
              style={{
                backgroundColor: color,
                WebkitMaskImage: `url(${url})`,
                maskImage: `url(${url})`,
                WebkitMaskSize: 'contain',
                maskSize: 'contain',
                WebkitMaskRepeat: 'no-repeat',
                maskRepeat: 'no-repeat',
                WebkitMaskPosition: 'center',
                maskPosition: 'center',
              }}
            />
          </span>
        ) : (
          <img
            src={url}
            alt=""
            draggable={false}
            className={`h-full w-full object-contain ${selected ? 'scale-110' : ''}`}
          />
        )}
      </span>
    </span>
  );
}
