export type AvatarLook = { kind: 'picture'; src: string } | { kind: 'initial'; letter: string };

export function avatarLook(
  name: string | null | undefined,
  gender: string | null | undefined,
): AvatarLook {
  const g = (gender ?? '').trim().toLowerCase();
  if (g === 'male' || g === 'm') return { kind: 'picture', src: '/assets/images/man.png' };
  if (g === 'female' || g === 'f') return { kind: 'picture', src: '/assets/images/woman.png' };
  const first = (name ?? '').charAt(0);
  return { kind: 'initial', letter: first ? first.toUpperCase() : '?' };
}

export function PatientAvatar({
  name,
  gender,
  className = 'h-10 w-10',
}: {
  name?: string | null;
  gender?: string | null;
  className?: string;
}) {
  const look = avatarLook(name, gender);
  if (look.kind === 'picture') {
    return (
      <div className={`overflow-hidden rounded-full bg-gray-100 ${className}`}>
        <img src={look.src} alt={name || 'Patient'} className="h-full w-full object-cover" />
      </div>
    );
  }
  return (
    <div
      className={`flex items-center justify-center rounded-full bg-brand-100 font-semibold text-brand-800 ${className}`}
    >
      {look.letter}
    </div>
  );
}
