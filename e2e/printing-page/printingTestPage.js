// A test-only page, never part of the built product: it signs in and calls the print
// functions and the invoice numbering against the real server, and keeps each printed
// frame's page instead of opening the print dialog.
import { backendClient } from '../../web/foundation/backend/backendClient';
import { insertNumberedInvoice } from '../../web/billing/invoiceNumbers';
import {
  printConsentForm,
  printInvoice,
  printPrescription,
  renderPrintPage,
} from '../../web/documents/printDocuments';
import { loadPrintSettings } from '../../web/documents/printSettings';

const printed = [];
const alerts = [];
window.alert = (message) => alerts.push(String(message));

// Each print frame: its print call hands over the frame's whole page.
new MutationObserver((changes) => {
  for (const change of changes) {
    for (const node of change.addedNodes) {
      if (node.localName !== 'iframe' || !node.contentWindow) continue;
      const frameWindow = node.contentWindow;
      frameWindow.alert = (message) => alerts.push(String(message));
      frameWindow.print = () => {
        printed.push(`<!DOCTYPE html>${frameWindow.document.documentElement.outerHTML}`);
      };
    }
  }
}).observe(document.body, { childList: true });

window.printingTest = {
  printed,
  alerts,
  async signIn(email, password) {
    const { error } = await backendClient.auth.signInWithPassword({ email, password });
    return error ? error.message : null;
  },
  printInvoice: (...rows) => printInvoice(...rows),
  printPrescription: (doc) => printPrescription(doc),
  printConsentForm: (doc, letterhead) => printConsentForm(doc, letterhead),
  async createDrafts(patientId, count) {
    const row = {
      patient_id: patientId,
      appointment_id: null,
      case_paper_id: null,
      treatment_description: '',
      total_amount: 0,
      status: 'draft',
    };
    const results = await Promise.all(
      Array.from({ length: count }, () => insertNumberedInvoice(backendClient, row)),
    );
    return results.map(({ data, error }) => (error ? { error: error.message } : data));
  },
  /** The static render of an invoice paper and its write into a frame, timed in the page. */
  async timeInvoiceRender(invoiceDoc) {
    const template = await loadPrintSettings();
    const start = performance.now();
    const html = renderPrintPage('Invoice', { template, kind: 'Invoices', invoiceDoc });
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;width:0;height:0;border:0';
    document.body.appendChild(frame);
    frame.contentDocument.open();
    frame.contentDocument.write(html);
    frame.contentDocument.close();
    const elapsed = performance.now() - start;
    frame.remove();
    return { elapsed, html };
  },
};
document.body.dataset.ready = 'true';
