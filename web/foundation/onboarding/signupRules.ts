/** The rules of the sign-up forms, apart from the screens. */

export interface AccountDetails {
  firstName: string;
  lastName: string;
  email: string;
  password: string;
}

/** The first failure of the account form, or null when it may continue. */
export function accountDetailsProblem(details: AccountDetails): string | null {
  if (!details.firstName.trim() || !details.lastName.trim()) {
    return 'Please enter your first and last name.';
  }
  if (!details.email.trim()) return 'Please enter your email address.';
  if (details.password.length < 6) return 'Password must be at least 6 characters.';
  return null;
}

export const COUNTRY_PREFIX = '91';

export interface WhatsappNumberChange {
  /** "91" followed by at most 10 digits. */
  stored: string;
  /** The typed text held characters other than digits. */
  hadOtherCharacters: boolean;
}

/** Keeps the digits of the typed text, at most 10, behind "91". */
export function changeWhatsappNumber(typed: string): WhatsappNumberChange {
  const digits = typed.replace(/\D/g, '');
  return {
    stored: COUNTRY_PREFIX + digits.slice(0, 10),
    hadOtherCharacters: digits.length !== typed.length,
  };
}

/** The digits after "91" that the field shows. */
export function localDigits(stored: string): string {
  return stored.slice(COUNTRY_PREFIX.length);
}

/** The short-number warning shows while the flag is set or 1 to 9 digits are stored. */
export function numberLooksShort(stored: string, hadOtherCharacters: boolean): boolean {
  const count = localDigits(stored).length;
  return hadOtherCharacters || (count >= 1 && count <= 9);
}

export interface ClinicStepValues {
  clinicName: string;
  whatsapp: string;
  hadOtherCharacters: boolean;
  address: string;
}

export function clinicStepComplete(values: ClinicStepValues): boolean {
  return (
    values.clinicName.trim() !== '' &&
    !values.hadOtherCharacters &&
    localDigits(values.whatsapp).length === 10 &&
    values.address.trim() !== ''
  );
}

/**
 * The booking-link slug: the name lower-cased and trimmed, runs of anything but a to z and
 * 0 to 9 as one "-", no "-" at the ends ("clinic" when nothing is left), then "-" and the
 * first 6 characters of the clinic id.
 */
export function clinicSlug(name: string, clinicId: string): string {
  const base =
    name
      .toLowerCase()
      .trim()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'clinic';
  return `${base}-${clinicId.slice(0, 6)}`;
}

/** The typed code: digits only, at most six. */
export function keepCodeDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

/** "••••" and the number's last four digits. */
export function maskedWhatsapp(stored: string): string {
  return `••••${stored.slice(-4)}`;
}

/** The address's first three characters, "••••@" and the part after its first "@". */
export function maskedEmail(email: string): string {
  const at = email.indexOf('@');
  const domain = at >= 0 ? email.slice(at + 1) : '';
  return `${email.slice(0, 3)}••••@${domain}`;
}

export function fullName(details: Pick<AccountDetails, 'firstName' | 'lastName'>): string {
  return `${details.firstName} ${details.lastName}`.trim();
}

/** The sign-up error that should offer the way to the sign-in page. */
export function offersSignIn(error: string): boolean {
  return error.includes('sign in instead');
}
