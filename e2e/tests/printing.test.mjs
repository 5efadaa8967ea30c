// Printing against the real server: the test-only page calls the print functions, each print
// frame's page is printed to PDF over the DevTools protocol, and poppler-utils read it back.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from '../harness/browser.mjs';
import { ANON_KEY, startServer } from '../harness/server.mjs';
import {
  buildPrintingSite,
  findAccentRule,
  openPrintingPage,
  pdfFirstPagePixels,
  pdfInfo,
  pdfPages,
  printedPage,
  printToPdf,
  signaturePng,
} from '../support/printing.mjs';
import { api, createOwner, PASSWORD } from './fixtures.mjs';

const ACCENT = '#0e7490';
const GSTIN = '29ABCDE1234F1Z5';
const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const LINES = 200;

let site;
let server;
let browser;
let owner;
let page;
let work;
const rows = {};

const lineName = (i) => `Procedure line ${String(i).padStart(3, '0')}`;

async function printAndRead(call, args, name) {
  const before = await page.evaluate(() => window.printingTest.printed.length);
  const started = await page.evaluate(call, args);
  assert.equal(started, true, 'the print function answered false');
  const html = await printedPage(page, before + 1);
  const pdf = await printToPdf(browser, html, path.join(work, `${name}.pdf`));
  return { html, pdf, info: await pdfInfo(pdf), pages: await pdfPages(pdf) };
}

before(async () => {
  site = await buildPrintingSite();
  server = await startServer({ web: site.folder });
  browser = await launchBrowser();
  work = await mkdtemp(path.join(tmpdir(), 'veltrano-printing-'));
  owner = await createOwner(server, {
    clinicName: 'Smile Dental Care',
    settings: {
      phone: '919876543210',
      gst_number: GSTIN,
      accent_color: ACCENT,
      address: '12 MG Road, Bengaluru',
      email: 'hello@smile.test',
      footer_text: 'Thank you for choosing Smile Dental Care',
      gst_cgst_percent: 9,
      gst_sgst_percent: 9,
    },
  });
  const { token, clinicId, userId } = owner;
  const upload = await fetch(
    `${server.url}/storage/v1/object/clinic-assets/staff-signatures/${Date.now()}-doctor.png`,
    {
      method: 'POST',
      headers: { apikey: ANON_KEY, Authorization: `Bearer ${token}`, 'Content-Type': 'image/png' },
      body: signaturePng(),
    },
  );
  assert.ok(upload.ok, `signature upload answered ${upload.status}`);
  const signatureUrl = `${server.url}/storage/v1/object/public/clinic-assets/${new URL(upload.url).pathname.split('/clinic-assets/')[1]}`;
  await api(server, 'PATCH', `/rest/v1/staff?user_id=eq.${userId}`, {
    token,
    body: { signature_url: signatureUrl },
  });
  [rows.patient] = await api(server, 'POST', '/rest/v1/patients', {
    token,
    prefer: 'return=representation',
    body: {
      clinic_id: clinicId,
      name: HOSTILE_NAME,
      phone: '9123456780',
      age: 41,
      gender: 'female',
    },
  });
  [rows.doctor] = await api(server, 'POST', '/rest/v1/doctors', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, name: 'Dr Asha Rao', user_id: userId },
  });
  [rows.appointment] = await api(server, 'POST', '/rest/v1/appointments', {
    token,
    prefer: 'return=representation',
    body: {
      clinic_id: clinicId,
      patient_id: rows.patient.id,
      doctor_id: rows.doctor.id,
      date: '2026-01-01',
      time: '10:00',
    },
  });
  [rows.invoice] = await api(server, 'POST', '/rest/v1/invoices', {
    token,
    prefer: 'return=representation',
    body: {
      clinic_id: clinicId,
      patient_id: rows.patient.id,
      appointment_id: rows.appointment.id,
      invoice_number: 'INV-2026-0100',
      status: 'pending',
      total_amount: 94617.12,
      discount: 250,
      discount_type: 'fixed',
      cgst_percent: 9,
      sgst_percent: 9,
    },
  });
  await api(server, 'POST', '/rest/v1/invoice_items', {
    token,
    body: Array.from({ length: LINES }, (_, k) => ({
      invoice_id: rows.invoice.id,
      description: lineName(k + 1),
      qty: ((k + 1) % 3) + 1,
      unit_price: 100 + k + 1,
      item_type: 'treatment',
      sac_code: '9993',
    })),
  });
  rows.items = await api(
    server,
    'GET',
    `/rest/v1/invoice_items?invoice_id=eq.${rows.invoice.id}&order=created_at.asc`,
    { token },
  );
  page = await openPrintingPage(server, browser, owner.email, PASSWORD);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await site?.remove();
  if (work) await rm(work, { recursive: true, force: true });
});

describe('printing from the real server', () => {
  it('prints a 200-line invoice on A4 pages with every line once, exact totals and no markup from the name', async () => {
    const { html, pdf, info, pages } = await printAndRead(
      (r) =>
        window.printingTest.printInvoice(r.invoice, r.patient, r.doctor, r.appointment, r.items),
      rows,
      'invoice',
    );
    assert.ok(info.pages >= 4, `${info.pages} pages`);
    assert.equal(Math.round(info.width), 595);
    assert.equal(Math.round(info.height), 842);

    const text = pages.join('\n');
    const printedLines = [...text.matchAll(/Procedure line (\d{3})/g)].map((m) => Number(m[1]));
    assert.deepEqual(
      printedLines,
      rows.items.map((item) => Number(item.description.slice(-3))),
    );
    assert.deepEqual(
      [...printedLines].sort((a, b) => a - b),
      Array.from({ length: LINES }, (_, i) => i + 1),
    );

    assert.match(pages[0], /Smile Dental Care/);
    assert.match(pages[0], new RegExp(`GSTIN: ${GSTIN}`));
    assert.match(pages[0], /INV-2026-0100/);
    assert.match(pages[0], /01 Jan 2026/);
    assert.ok(pages[0].includes(HOSTILE_NAME), 'the patient name prints as text');
    for (const [label, amount] of [
      ['Subtotal', '₹80,434.00'],
      ['Discount', '− ₹250.00'],
      ['Net Taxable Amount', '₹80,184.00'],
      ['CGST @9%', '₹7,216.56'],
      ['SGST @9%', '₹7,216.56'],
      ['Grand Total', '₹94,617.12'],
    ]) {
      assert.match(text, new RegExp(`${label}\\s+${amount}`), label);
    }
    assert.match(
      text.replace(/\s+/g, ' '),
      /Ninety Four Thousand Six Hundred Seventeen Rupees Only/,
    );
    assert.match(text, /Dr Asha Rao/);

    assert.ok(!/<img[^>]*src="x"/.test(html), 'the name added no image');
    assert.ok(
      /<img[^>]*alt="Signature"[^>]*src="http[^"]+doctor\.png"|src="http[^"]+doctor\.png"[^>]*alt="Signature"/.test(
        html,
      ),
      'the staff signature is on the paper',
    );
    assert.deepEqual(await page.evaluate(() => window.printingTest.alerts), []);

    const image = await pdfFirstPagePixels(pdf);
    assert.notEqual(findAccentRule(image, ACCENT), null, 'the accent rule is in the clinic colour');
  });

  it('prints a prescription on the letterhead with the doctor’s signatory name', async () => {
    const prescription = {
      patientName: HOSTILE_NAME,
      patientId: rows.patient.id.slice(0, 8).toUpperCase(),
      ageSex: '41 / female',
      date: '01 Jan 2026',
      contact: '9123456780',
      chiefComplaint: 'Pain in the lower left molar',
      diagnosis: 'Irreversible pulpitis',
      nextAppointment: '08 Jan 2026',
      generalInstructions: '',
      medicines: [
        {
          medicine: 'Amoxicillin 500 mg',
          dose: '1-0-1',
          duration: '5 days',
          instructions: 'After food',
        },
        {
          medicine: 'Ibuprofen 400 mg',
          dose: '1-1-1',
          duration: '3 days',
          instructions: 'If pain',
          note: 'Stop if acidity',
        },
      ],
      doctorName: 'Dr Asha Rao',
    };
    const { pdf, info } = await printAndRead(
      (doc) => window.printingTest.printPrescription(doc),
      prescription,
      'prescription',
    );
    assert.equal(info.pages, 1);
    const [first] = await pdfPages(pdf, { layout: false });
    const text = first.replace(/\s+/g, ' ');
    for (const expected of [
      'Smile Dental Care',
      'PRESCRIPTION',
      'Amoxicillin 500 mg',
      'Stop if acidity',
      'Avoid hard foods on the treated side.',
      'Dr Asha Rao',
      HOSTILE_NAME,
    ]) {
      assert.ok(text.includes(expected), expected);
    }
  });

  it('prints a consent form with only its paragraphs and sub-headings', async () => {
    const consent = {
      patientName: 'Meera Iyer',
      patientId: 'AB12CD34',
      date: '01 Jan 2026',
      documentName: 'Extraction consent',
      bodyHtml:
        '<h3 style="color:red">Risks</h3><p onclick="alert(2)">Swelling may <b>last</b> two days.</p><script>alert(3)</script><img src=x onerror=alert(4)>',
      signatureDataUrl: `data:image/png;base64,${signaturePng().toString('base64')}`,
    };
    const { html, info, pages } = await printAndRead(
      (doc) => window.printingTest.printConsentForm(doc),
      consent,
      'consent',
    );
    assert.equal(info.pages, 1);
    const text = pages[0].replace(/\s+/g, ' ');
    for (const expected of [
      'Smile Dental Care',
      'CONSENT FORM',
      'Risks',
      'Swelling may last two days.',
      'Electronically signed on 01 Jan 2026',
      'legally valid under the IT Act, 2000.',
    ]) {
      assert.ok(text.includes(expected), expected);
    }
    assert.ok(!/<script|onclick|onerror|<b>|style="color:red"/.test(html), 'no markup of the body');
    assert.deepEqual(await page.evaluate(() => window.printingTest.alerts), []);
  });

  it('gives two drafts created at once different numbers', async () => {
    const drafts = await page.evaluate(
      (id) => window.printingTest.createDrafts(id, 2),
      rows.patient.id,
    );
    assert.equal(drafts.length, 2);
    for (const draft of drafts)
      assert.match(draft.invoice_number ?? JSON.stringify(draft), /^INV-\d{4}-\d{4,}$/);
    assert.notEqual(drafts[0].invoice_number, drafts[1].invoice_number);
  });
});
