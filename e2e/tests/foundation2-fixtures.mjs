// Accounts, clinics and sign-in for the browser tests of rights, branches, the bell and
// guarded deletes, all made through the backend's own API.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import { ANON_KEY } from '../harness/server.mjs';

export const PASSWORD = 'correct-horse-42';
export const CLINIC_PHONE = '919876543210';

/** Calls the backend; answers {status, body} without judging the status. */
export async function call(server, method, route, { token, body, prefer } = {}) {
  const headers = { apikey: ANON_KEY, 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (prefer) headers.Prefer = prefer;
  const res = await fetch(server.url + route, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

/** Calls the backend and fails the test unless the call succeeded. */
export async function api(server, method, route, options = {}) {
  const answer = await call(server, method, route, options);
  assert.ok(
    answer.status < 300,
    `${method} ${route} answered ${answer.status}: ${JSON.stringify(answer.body)}`,
  );
  return answer.body;
}

/** An owner with a root clinic, its settings row (with a phone) and the owner's staff row. */
export async function createOwner(server, clinicName = 'Smile Dental') {
  const email = `owner-${randomUUID().slice(0, 8)}@clinic.test`;
  const { user, session } = await api(server, 'POST', '/auth/v1/signup', {
    body: { email, password: PASSWORD, data: { first_name: 'Asha', last_name: 'Rao' } },
  });
  const token = session.access_token;
  const clinicId = randomUUID();
  await api(server, 'POST', '/rest/v1/clinics', {
    token,
    body: { id: clinicId, name: clinicName },
  });
  await api(server, 'POST', '/rest/v1/clinic_members', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, role: 'admin' },
  });
  await api(server, 'POST', '/rest/v1/staff', {
    token,
    body: { clinic_id: clinicId, user_id: user.id, name: 'Asha Rao', role: 'admin', email },
  });
  const [settings] = await api(server, 'POST', '/rest/v1/clinic_settings?select=id', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, clinic_name: clinicName, phone: CLINIC_PHONE },
  });
  return { email, token, userId: user.id, clinicId, settingsId: settings.id };
}

/** The receptionist preset, as the staff dialogs send it with a new account. */
export const RECEPTIONIST_PRESET = {
  dashboard: 'R',
  appointments: 'RWE',
  patients: 'RWE',
  doctors: 'R',
  finance: 'RW',
  vendors: '',
  inventory: '',
  inbox: 'RW',
  reports: '',
  marketing: '',
  staff: '',
  lab: 'R',
  settings: '',
  consent_forms: 'RW',
  verification: '',
};

function permissionSet(letters) {
  return Object.fromEntries(
    Object.entries(letters).map(([module, flags]) => [
      module,
      {
        can_read: flags.includes('R'),
        can_write: flags.includes('W'),
        can_edit: flags.includes('E'),
        can_delete: flags.includes('D'),
      },
    ]),
  );
}

/** A receptionist account at the owner's current clinic, with the receptionist preset. */
export async function createReceptionist(server, owner) {
  const email = `desk-${randomUUID().slice(0, 8)}@clinic.test`;
  await api(server, 'POST', '/functions/v1/manage-staff', {
    token: owner.token,
    body: {
      action: 'create-staff-account',
      email,
      password: PASSWORD,
      name: 'Ravi Desk',
      role: 'receptionist',
      username: null,
      phone: null,
      signature_url: null,
      permissions: permissionSet(RECEPTIONIST_PRESET),
    },
  });
  return { email };
}

/** A patient of the clinic, made through the backend. */
export async function createPatient(server, owner, name, phone = '9123456780') {
  const [patient] = await api(server, 'POST', '/rest/v1/patients?select=id', {
    token: owner.token,
    prefer: 'return=representation',
    body: { clinic_id: owner.clinicId, name, phone },
  });
  return patient.id;
}

export async function signIn(server, browser, email) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.waitForURL(`${server.url}/home`);
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
  return page;
}

/** Closes the set-up offer a clinic without a master password gets on every dashboard visit. */
export async function skipSetupOffer(page) {
  const offer = page.getByRole('dialog', { name: 'Let us get your clinic ready' });
  await offer.waitFor();
  await offer.getByRole('button', { name: 'Skip' }).click();
  await offer.waitFor({ state: 'detached' });
}

/** The six-digit code the backend's WhatsApp stand-in last sent to the number. */
export async function lastCodeSentTo(server, number) {
  const folder = path.join(server.dataDir, 'whatsapp');
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const names = (await readdir(folder).catch(() => [])).filter((n) => n.endsWith('.json'));
    for (const name of names.sort().reverse()) {
      const text = await readFile(path.join(folder, name), 'utf8');
      if (!text.includes(number)) continue;
      const code = /"code"\s*:\s*"(\d{6})"/.exec(text);
      if (code) return code[1];
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no code for ${number} in ${folder}`);
}

/** Sets the clinic's master password the way the set-up dialog does: code first, then the RPC. */
export async function setMasterPassword(server, owner, password) {
  const sent = await api(server, 'POST', '/otp/send', {
    token: owner.token,
    body: { identifier: CLINIC_PHONE },
  });
  const code = await lastCodeSentTo(server, CLINIC_PHONE);
  const answer = await api(server, 'POST', '/rest/v1/rpc/set_master_password', {
    token: owner.token,
    body: {
      p_settings_id: owner.settingsId,
      p_password: password,
      p_otp_code: code,
      p_request_id: sent?.request_id ?? null,
    },
  });
  assert.equal(answer, 'ok');
}
