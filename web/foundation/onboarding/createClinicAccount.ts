import { backendClient } from '../backend/backendClient';
import { sendNotification } from '../notifications/sendNotification';
import { clinicSlug, fullName, type AccountDetails } from './signupRules';
import { STARTER_OPERATING_HOURS, STARTER_TREATMENTS } from './starterPractice';

export interface ClinicDetails {
  clinicName: string;
  /** "91" followed by 10 digits. */
  whatsapp: string;
  address: string;
  country: string;
  chairs: number;
  mainFocus: string;
}

export type AccountOutcome =
  /** The rows are written; `notice` is a failure that does not stop the way to "/home". */
  { kind: 'ready'; notice: string | null } | { kind: 'failed'; message: string };

const BRAND_COLUMNS = {
  primary_color: '#1c284a',
  secondary_color: '#273d82',
  text_primary_color: '#171C1A',
  text_secondary_color: '#656D6A',
};

function signUpFailure(message: string): string {
  return /already registered|already exists/i.test(message)
    ? 'An account with this email already exists. Please sign in instead.'
    : message;
}

/**
 * Creates the owner's account, signs it in and writes the new clinic's first rows in
 * order. Nothing is undone on a later failure: the account and rows written so far stay.
 */
export async function createClinicAccount(
  account: AccountDetails,
  clinic: ClinicDetails,
): Promise<AccountOutcome> {
  const signUp = await backendClient.auth.signUp({
    email: account.email,
    password: account.password,
    options: { data: { first_name: account.firstName, last_name: account.lastName } },
  });
  if (signUp.error) return { kind: 'failed', message: signUpFailure(signUp.error.message) };
  const user = signUp.data?.user;
  if (!user || !signUp.data?.session) {
    return {
      kind: 'failed',
      message: 'Account created, but could not finish setup. Please contact support.',
    };
  }
  // The auth client keeps the answered session as the signed-in one; the rows below go out
  // with its token.

  const name = fullName(account);
  const clinicId = crypto.randomUUID();

  const clinicRow = await backendClient.from('clinics').insert({
    id: clinicId,
    name: clinic.clinicName,
    slug: clinicSlug(clinic.clinicName, clinicId),
  });
  if (clinicRow.error) {
    return {
      kind: 'failed',
      message: 'Account created, but we could not set up your clinic. Please contact support.',
    };
  }

  const membership = await backendClient
    .from('clinic_members')
    .insert({ clinic_id: clinicId, user_id: user.id, role: 'admin' });
  if (membership.error) {
    return {
      kind: 'failed',
      message:
        'Account created, but we could not set up your clinic membership. Please contact support.',
    };
  }

  const settings = await backendClient.from('clinic_settings').insert({
    clinic_id: clinicId,
    clinic_name: clinic.clinicName,
    email: account.email,
    owner_id: user.id,
    phone: clinic.whatsapp,
    address: clinic.address,
    country: clinic.country,
    chairs: clinic.chairs,
    specialization: clinic.mainFocus,
    doctor_full_name: name,
    doctor_specialty: '',
    operating_hours: STARTER_OPERATING_HOURS,
    ...BRAND_COLUMNS,
  });
  // The clinic works without its settings row; screens that save settings insert one.
  if (settings.error) console.error('The clinic settings row was not written:', settings.error);

  const treatments = await backendClient
    .from('procedures')
    .insert(STARTER_TREATMENTS.map((t) => ({ clinic_id: clinicId, ...t })));
  // An empty price list is filled in by hand later; it must not stop the sign-up.
  if (treatments.error) console.error('The starter treatments were not written:', treatments.error);

  const staff = await backendClient.from('staff').insert({
    user_id: user.id,
    clinic_id: clinicId,
    name,
    role: 'admin',
    email: account.email,
    phone: clinic.whatsapp,
  });
  if (staff.error) {
    return {
      kind: 'failed',
      message:
        'Account created, but we could not finish setting up your staff profile. Please contact support.',
    };
  }

  const doctor = await backendClient
    .from('doctors')
    .insert({ clinic_id: clinicId, name, specialization: '' });
  const notice = doctor.error
    ? 'Account created, but we could not add you as a bookable doctor. You can add this later from Control Center.'
    : null;

  void sendNotification(clinicId, 'welcome_message', clinic.whatsapp, {
    doctor_name: name,
    clinic_name: clinic.clinicName,
  });
  return { kind: 'ready', notice };
}
