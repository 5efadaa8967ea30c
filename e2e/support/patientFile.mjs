// Helpers of the patient file's browser test and benchmark: a patient's records made through
// the backend, and new-tab and chat addresses recorded instead of opened.
import { api } from '../tests/fixtures.mjs';

/** Inserts rows into the table as the owner; answers them. */
export async function insertRows(server, owner, table, rows) {
  return api(server, 'POST', `/rest/v1/${table}`, {
    token: owner.token,
    prefer: 'return=representation',
    body: rows,
  });
}

/** The rows of the table that belong to the patient. */
export async function patientRows(server, owner, table, patientId) {
  return api(server, 'GET', `/rest/v1/${table}?select=*&patient_id=eq.${patientId}`, {
    token: owner.token,
  });
}

/** Every page of the context records each `window.open` address in `window.__opened`. */
export async function recordNewTabs(context) {
  await context.addInitScript(() => {
    window.__opened = [];
    window.open = (url) => {
      window.__opened.push(String(url));
      return null;
    };
  });
}

export async function openedAddresses(page) {
  return page.evaluate(() => window.__opened);
}

/** Switches the clinic's WhatsApp send of the event off. */
export async function switchOffEvent(server, owner, eventKey) {
  await insertRows(server, owner, 'notification_preferences', [
    { clinic_id: owner.clinicId, event_key: eventKey, whatsapp_enabled: false },
  ]);
}
