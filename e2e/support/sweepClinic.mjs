// The clinic the failed-read sweeps open: a row behind every list a screen or an opened part
// draws, so that a list drawn empty while its read fails cannot pass for the clinic's own.
import { seedCasePaper } from './clinical.mjs';
import { seedDoctorAndProcedure } from './seedClinic.mjs';
import {
  api,
  createPatient,
  createReceptionist,
  seedIssuedInvoices,
  setMasterPassword,
  submitSignIn,
} from '../tests/fixtures.mjs';

/** YYYY-MM-DD of the day `days` after `now` in this process's zone, which the browser shares. */
export function localDay(now, days = 0) {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

/**
 * Seeds the clinic; answers the patient's id. The screens date "today" by the browser's
 * clock in its zone, so the appointment is booked on that day and on the next too: a sweep
 * that runs past midnight still finds one on the day it then draws.
 */
export async function seedSweepClinic(server, owner) {
  const { token, clinicId } = owner;
  const post = (table, body) => api(server, 'POST', `/rest/v1/${table}`, { token, body });
  // With a master password the dashboard makes no set-up offer over the screen.
  await setMasterPassword(server, owner, '424242');
  // The booking link has its address already, so showing it stores nothing.
  await api(server, 'PATCH', `/rest/v1/clinics?id=eq.${clinicId}`, {
    token,
    body: { slug: 'sweep-clinic' },
  });
  await seedDoctorAndProcedure(server, owner);
  await createReceptionist(server, owner);
  const patientId = await createPatient(server, owner, 'Meera Iyer', '9123400101');
  const now = new Date();
  for (const days of [0, 1])
    await post('appointments', {
      clinic_id: clinicId,
      patient_id: patientId,
      date: localDay(now, days),
      time: '10:30',
      status: 'confirmed',
    });
  // A booking waiting for the clinic, for the bell's list.
  await post('appointments', {
    clinic_id: clinicId,
    patient_id: patientId,
    date: localDay(now, 3),
    time: '12:00',
    status: 'pending',
  });
  const casePaperId = await seedCasePaper(server, owner, patientId, {
    chief_complaints: ['Toothache'],
  });
  await seedIssuedInvoices(server, owner, [
    {
      clinic_id: clinicId,
      patient_id: patientId,
      case_paper_id: casePaperId,
      invoice_number: 'INV-2026-0001',
      total_amount: 6000,
      paid: 2000,
    },
  ]);
  // A draft, whose editor reads the price lists and the clinic's GST.
  await post('invoices', {
    clinic_id: clinicId,
    patient_id: patientId,
    case_paper_id: casePaperId,
    invoice_number: 'INV-2026-0002',
    total_amount: 0,
    status: 'draft',
  });
  await post('lab_partners', { clinic_id: clinicId, name: 'Smile Lab' });
  await post('lab_orders', {
    clinic_id: clinicId,
    patient_id: patientId,
    lab_name: 'Smile Lab',
    work_type: 'Crown',
    due_date: localDay(now, 7),
    cost: 1500,
    status: 'sent',
  });
  await post('inventory_items', {
    clinic_id: clinicId,
    name: 'Gloves',
    kind: 'general',
    quantity: 40,
  });
  return patientId;
}

/**
 * Signs the owner in, remembered, so that every page of the browser opens signed in, as a
 * user who has seen the splash, unlocked the dashboard and put the offers away.
 */
export async function signInForSweep(server, browser, owner) {
  await browser.context.addInitScript(() => {
    sessionStorage.setItem('splash_shown', '1');
    sessionStorage.setItem('master_password_verified', '1');
    localStorage.setItem('veltrano_setup_autoopened_v1', '1');
    localStorage.setItem('veltrano_install_banner_dismissed', '1');
  });
  const page = await browser.newPage();
  await submitSignIn(server, page, { email: owner.email, remember: true });
  await page.waitForURL(`${server.url}/home`);
  await page.close();
}
