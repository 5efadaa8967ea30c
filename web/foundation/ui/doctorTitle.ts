// A doctor's name with the title in front, once: staff often type "Dr. " into the name itself.

const HAS_TITLE = /^(dr\.|dr(\s|$)|doctor\s)/i;

/** "Dr. Arjun Menon" for "Arjun Menon" and for "Dr. Arjun Menon" alike. */
export function withDoctorTitle(name: string): string {
  const trimmed = name.trim();
  return HAS_TITLE.test(trimmed) ? trimmed : `Dr. ${trimmed}`;
}
