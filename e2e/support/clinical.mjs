// What the case paper browser tests share: the clinic's lists seeded through the backend,
// case papers seeded and read back, and the ways a user opens the visit workspace.
import { api } from '../tests/fixtures.mjs';
import { openPatients } from './patients.mjs';

/** A diagnosis list, a price list and a chief-complaint list for the clinic. */
export async function seedClinicLists(server, owner) {
  const post = (table, body) =>
    api(server, 'POST', `/rest/v1/${table}`, { token: owner.token, body });
  await post('complaints', { name: 'Toothache' });
  await post('diagnosis_list', { name: 'Dental Caries', category: 'Bacterial & Infectious' });
  await post('diagnosis_list', { name: 'Fracture', category: 'Physical Damage & Wear' });
  await post('procedures', { name: 'Root Canal', price: 4500 });
}

/** A stored case paper of the patient; answers its id. */
export async function seedCasePaper(server, owner, patientId, fields = {}) {
  const [row] = await api(server, 'POST', '/rest/v1/case_papers?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: { patient_id: patientId, visit_number: 1, ...fields },
  });
  return row.id;
}

export async function readCasePapers(server, owner, patientId) {
  return api(
    server,
    'GET',
    `/rest/v1/case_papers?select=*&patient_id=eq.${patientId}&order=created_at.asc`,
    { token: owner.token },
  );
}

/** The workspace of a page, once it shows its first card. */
export async function workspaceOf(page) {
  const workspace = page.getByRole('dialog', { name: /^Visit #/ });
  await workspace.getByText('Clinical Examination').waitFor();
  return workspace;
}

/** Waits for a toast with exactly this text. */
export async function toast(page, text) {
  await page.getByText(text, { exact: true }).first().waitFor();
}

/**
 * Registers a patient on the patients page and takes the prompt's offer of a first case
 * paper; answers the open workspace.
 */
export async function registerAndStartVisit(server, page, name, phone) {
  await openPatients(server, page);
  await page.getByRole('button', { name: 'Create Patient' }).click();
  const form = page.getByRole('dialog', { name: 'Create Patient' });
  await form.getByLabel('Full Name').fill(name);
  await form.getByLabel('Phone Number').fill(phone);
  await form.getByPlaceholder('Age', { exact: true }).fill('34');
  await form.getByLabel('Gender').selectOption('female');
  await form.getByLabel('Address').fill('12 Lake Road, Pune');
  await form.getByRole('button', { name: 'Create Patient' }).click();
  const prompt = page.getByRole('dialog', { name: 'Patient created 🎉' });
  await prompt.getByRole('button', { name: 'Yes, create' }).click();
  return workspaceOf(page);
}

/** The one patient of that name, through the backend. */
export async function patientIdOf(server, owner, name) {
  const [row] = await api(
    server,
    'GET',
    `/rest/v1/patients?select=id&name=eq.${encodeURIComponent(name)}`,
    { token: owner.token },
  );
  return row.id;
}
