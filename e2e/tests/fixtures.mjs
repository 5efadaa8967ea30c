// What the browser tests share: calls to the backend's own API, owners with their clinic,
// staff and patients made through it, signing in through the real pages, and the codes
// and links the backend's stand-ins write to <dataDir>/whatsapp and <dataDir>/mail.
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

/** The status the backend's token endpoint answers for the e-mail and password. */
export async function passwordSignInStatus(server, email, password) {
  const answer = await call(server, 'POST', '/auth/v1/token?grant_type=password', {
    body: { email, password },
  });
  return answer.status;
}

/**
 * An owner with a root clinic, its settings row and the owner's staff row. The settings
 * row holds the clinic's name and `settings` (by default the clinic's phone).
 */
export async function createOwner(
  server,
  { clinicName = 'Smile Dental', settings = { phone: CLINIC_PHONE } } = {},
) {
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
  const [settingsRow] = await api(server, 'POST', '/rest/v1/clinic_settings?select=id', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, clinic_name: clinicName, ...settings },
  });
  return { email, token, userId: user.id, clinicId, settingsId: settingsRow.id };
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

/**
 * A receptionist account at the owner's current clinic, with the receptionist preset unless
 * other rights are given.
 */
export async function createReceptionist(
  server,
  owner,
  { name = 'Ravi Desk', letters = RECEPTIONIST_PRESET, emailPrefix = 'desk' } = {},
) {
  const email = `${emailPrefix}-${randomUUID().slice(0, 8)}@clinic.test`;
  await api(server, 'POST', '/functions/v1/manage-staff', {
    token: owner.token,
    body: {
      action: 'create-staff-account',
      email,
      password: PASSWORD,
      name,
      role: 'receptionist',
      username: null,
      phone: null,
      signature_url: null,
      permissions: permissionSet(letters),
    },
  });
  return { email };
}

/** Turns the member's access off, as the owner's Active switch in the staff dialog does. */
export async function suspendStaff(server, owner, email) {
  const [staff] = await api(
    server,
    'GET',
    `/rest/v1/staff?select=*&email=eq.${encodeURIComponent(email)}`,
    { token: owner.token },
  );
  await api(server, 'POST', '/functions/v1/manage-staff', {
    token: owner.token,
    body: {
      action: 'update-staff',
      staff_id: staff.id,
      name: staff.name,
      email: staff.email,
      username: staff.username ?? null,
      phone: staff.phone ?? null,
      role: staff.role,
      is_active: false,
    },
  });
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

/** Fills and sends the sign-in form on the page; judges nothing. */
/**
 * Issued invoices with money already taken: each row is stored pending (without `paid` and
 * any status), then `paid` rupees are recorded against it through the payment procedure,
 * which keeps its paid amount, status and cash-book row in step. Answers the stored rows.
 */
export async function seedIssuedInvoices(server, owner, rows) {
  const stored = await api(server, 'POST', '/rest/v1/invoices', {
    token: owner.token,
    prefer: 'return=representation',
    body: rows.map(({ paid: _paid, ...row }) => ({ ...row, status: 'pending' })),
  });
  for (const [index, row] of rows.entries()) {
    if (!row.paid) continue;
    await api(server, 'POST', '/rest/v1/rpc/record_invoice_payment', {
      token: owner.token,
      body: {
        p_invoice_id: stored[index].id,
        p_amount: row.paid,
        p_paid_on: (row.created_at ?? new Date().toISOString()).slice(0, 10),
      },
    });
  }
  return stored;
}

export async function submitSignIn(server, page, { email, password = PASSWORD, remember = false }) {
  await page.goto(`${server.url}/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  if (remember) await page.getByLabel('Remember me').check();
  await page.getByRole('button', { name: 'Login' }).click();
}

/** A new page signed in as the account, on the dashboard with the app's navigation. */
export async function signIn(server, browser, email) {
  const page = await browser.newPage();
  await submitSignIn(server, page, { email });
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

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The one-time codes the WhatsApp stand-in logged for the number, oldest first. */
export async function whatsappCodes(server, number) {
  const folder = path.join(server.dataDir, 'whatsapp');
  const names = (await readdir(folder).catch(() => [])).filter((n) => n.endsWith('.json')).sort();
  const codes = [];
  for (const name of names) {
    const message = JSON.parse(await readFile(path.join(folder, name), 'utf8'));
    if (message.template === 'otp_code' && message.to === number) {
      codes.push(message.variables.code);
    }
  }
  return codes;
}

/** Waits for a code to the number after the `known` ones it already had; answers the newest. */
export async function nextWhatsappCode(server, number, known = 0) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    const codes = await whatsappCodes(server, number);
    if (codes.length > known) return codes[codes.length - 1];
    await pause(100);
  }
  throw new Error(`no WhatsApp code reached ${number}`);
}

/** Waits for the newest mail to the address that matches the pattern; answers the match. */
export async function mailMatching(server, email, pattern) {
  const folder = path.join(server.dataDir, 'mail');
  for (let attempt = 0; attempt < 100; attempt += 1) {
    const names = (await readdir(folder).catch(() => [])).sort().reverse();
    for (const name of names) {
      const text = await readFile(path.join(folder, name), 'utf8');
      if (!text.includes(email)) continue;
      const match = pattern.exec(text);
      if (match) return match;
    }
    await pause(100);
  }
  throw new Error(`no mail to ${email} matching ${pattern} in ${folder}`);
}

/** Asks for a password reset on the sign-in page; answers the link the mail drop got for it. */
export async function mailedResetLink(server, page, email) {
  await page.goto(`${server.url}/login`);
  await page.getByRole('button', { name: 'Forgot your password?' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByRole('button', { name: 'Send Reset Link' }).click();
  await page.getByRole('heading', { name: 'Check your email' }).waitFor();
  return (await mailMatching(server, email, /https?:\/\/\S+\/auth\/v1\/verify\?\S+/))[0];
}

/** Polls until the check answers something truthy, giving up after a generous wait. */
export async function eventually(check, what) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await pause(200);
  }
  throw new Error(`Gave up waiting for ${what}`);
}

/** Sets the clinic's master password the way the set-up dialog does: code first, then the RPC. */
export async function setMasterPassword(server, owner, password) {
  const sent = await api(server, 'POST', '/otp/send', {
    token: owner.token,
    body: { identifier: CLINIC_PHONE },
  });
  const code = await nextWhatsappCode(server, CLINIC_PHONE);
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

/**
 * Marks the Control Center's set-up checklist as already opened once in this browser, so it
 * does not cover a page that a test opens for something else. The page must be on the site.
 */
export async function skipSetupChecklist(page) {
  await page.evaluate(() => localStorage.setItem('veltrano_setup_autoopened_v1', '1'));
}
