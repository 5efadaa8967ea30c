// What the patients browser tests share: patients and appointments made in bulk through
// the backend, and the patients page opened on its All Patients tab.
import { api } from '../tests/fixtures.mjs';

/** Inserts the patients (objects with at least a name) in one request; answers their rows. */
export async function insertPatients(server, owner, patients) {
  return api(server, 'POST', '/rest/v1/patients', {
    token: owner.token,
    prefer: 'return=representation',
    body: patients.map((p) => ({ clinic_id: owner.clinicId, phone: '9123456780', ...p })),
  });
}

/** Books the patient at the owner's clinic on the day (YYYY-MM-DD). */
export async function bookAppointment(server, owner, patientId, date, extra = {}) {
  const [row] = await api(server, 'POST', '/rest/v1/appointments', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, patient_id: patientId, date, time: '10:00', ...extra },
  });
  return row;
}

/** Today's local calendar date in the test process (the browser shares its zone). */
export function todayKey(now = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** Opens /patients in the signed-in page and waits for the list to load. */
export async function openPatients(server, page, { tab = 'All Patients' } = {}) {
  await page.goto(`${server.url}/patients`);
  await page.getByRole('heading', { name: 'Patients', exact: true }).waitFor();
  await page.getByText('Loading...').waitFor({ state: 'detached' });
  if (tab) await page.getByRole('tab', { name: tab }).click();
}

/** The table row of the named patient. */
export function patientRow(page, name) {
  return page.getByRole('row').filter({ hasText: name });
}
