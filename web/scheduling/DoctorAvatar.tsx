export function doctorPicture(gender: string | null | undefined): string | null {
  const g = (gender ?? '').trim().toLowerCase();
  if (g === 'male' || g === 'm') return '/assets/images/doctor_male.png';
  if (g === 'female' || g === 'f') return '/assets/images/doctor_female.png';
  return null;
}

export function DoctorAvatar({
  name,
  gender,
  photoUrl,
  className = 'h-10 w-10',
}: {
  name?: string | null;
  gender?: string | null;
  photoUrl?: string | null;
  className?: string;
}) {
  const src = photoUrl || doctorPicture(gender);
  if (src) {
    return (
      <div className={`overflow-hidden rounded-full bg-gray-100 ${className}`}>
        <img src={src} alt={name || 'Doctor'} className="h-full w-full object-cover" />
      </div>
    );
  }
  return (
    <div
      aria-label={name || 'Doctor'}
      role="img"
      className={`flex items-center justify-center rounded-full bg-brand-100 font-semibold text-brand-800 ${className}`}
    >
      {name ? name.charAt(0).toUpperCase() : '?'}
    </div>
  );
}
