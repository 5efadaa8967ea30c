const RADIUS = 26;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** The paid share of a bill as a ring: paid in green, the rest in amber. */
export function PaymentRing({ paidShare }: { paidShare: number }) {
  const share = Math.min(100, Math.max(0, paidShare));
  return (
    <svg
      width="64"
      height="64"
      viewBox="0 0 64 64"
      role="img"
      aria-label={`${share}% paid`}
      className="shrink-0"
    >
      <circle cx="32" cy="32" r={RADIUS} fill="none" stroke="#f59e0b" strokeWidth="8" />
      <circle
        cx="32"
        cy="32"
        r={RADIUS}
        fill="none"
        stroke="#059669"
        strokeWidth="8"
        strokeDasharray={`${(share / 100) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
        transform="rotate(-90 32 32)"
      />
      <text x="32" y="36" textAnchor="middle" fontSize="12" fontWeight="600" fill="currentColor">
        {share}%
      </text>
    </svg>
  );
}
