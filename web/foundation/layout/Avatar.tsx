/** The user's photo, or the first letter of their name. */
export function Avatar({
  photoUrl,
  initial,
  size = 'h-9 w-9',
}: {
  photoUrl: string | null;
  initial: string;
  size?: string;
}) {
  if (photoUrl) {
    return <img src={photoUrl} alt="" className={`${size} shrink-0 rounded-full object-cover`} />;
  }
  return (
    <span
      aria-hidden="true"
      className={`${size} flex shrink-0 items-center justify-center rounded-full bg-brand-900 text-sm font-semibold text-white`}
    >
      {initial}
    </span>
  );
}
