const RADIUS = 15.5;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** How much of the clinic's set-up is done; a click opens the checklist. */
export function SetupRing({ percent, onClick }: { percent: number; onClick(): void }) {
  const title = `${percent}% of setup complete — click to view`;
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className="relative h-10 w-10 shrink-0 rounded-full hover:bg-gray-100"
    >
      <svg viewBox="0 0 36 36" className="h-10 w-10 -rotate-90" aria-hidden="true">
        <circle cx="18" cy="18" r={RADIUS} fill="none" stroke="#E5E7EB" strokeWidth="3" />
        <circle
          cx="18"
          cy="18"
          r={RADIUS}
          fill="none"
          stroke="#d97706"
          strokeWidth="3"
          strokeLinecap="round"
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - percent / 100)}
          style={{ transition: 'stroke-dashoffset 0.4s' }}
        />
      </svg>
      <span className="absolute inset-0 flex items-center justify-center text-[10px] font-semibold text-ink">
        {percent}%
      </span>
    </button>
  );
}
