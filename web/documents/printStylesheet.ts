/**
 * The style sheet of every paper, shared by the previews and the print pages. Accent-coloured
 * parts all read `--clinic-accent`, which the sheet's own style sets. Other layouts add their
 * class families here with their bodies.
 */
export const PRINT_STYLESHEET = `
.print-only { display: none; }

.clinic-paper {
  --clinic-accent: #7c3aed;
  position: relative;
  box-sizing: border-box;
  width: 210mm;
  min-height: 297mm;
  overflow: hidden;
  background: #ffffff;
  color: #292929;
  font-family: Arial, Helvetica, sans-serif;
  font-size: 10pt;
  line-height: 1.35;
  padding: 10mm 14mm 20mm 14mm;
  text-align: left;
  -webkit-print-color-adjust: exact;
  print-color-adjust: exact;
}
.clinic-paper * { box-sizing: border-box; }
.clinic-paper h1, .clinic-paper h2, .clinic-paper h3, .clinic-paper p, .clinic-paper ul { margin: 0; }

.paper-header { display: flex; justify-content: space-between; align-items: flex-start; gap: 8mm; }
.paper-logo { max-width: 72mm; max-height: 24mm; object-fit: contain; }
.paper-monogram {
  width: 20mm; height: 20mm; flex: none;
  display: flex; align-items: center; justify-content: center;
  border: 1.5px dashed var(--clinic-accent); color: var(--clinic-accent);
  font-size: 16pt; font-weight: 700; border-radius: 2mm;
}
.paper-identity { text-align: right; font-size: 9pt; color: #4b4b4b; }
.paper-clinic-name { color: var(--clinic-accent); font-size: 17pt; font-weight: 700; margin-bottom: 1mm; }
.paper-rule {
  height: 2px; margin: 4mm 0 3mm;
  background: linear-gradient(to right, #292929 0 24%, var(--clinic-accent) 24% 76%, #292929 76% 100%);
}
.paper-title {
  text-align: center; font-size: 14pt; letter-spacing: 0.12em; font-weight: 700;
  text-decoration: underline; text-decoration-color: var(--clinic-accent);
  text-decoration-thickness: 2px; text-underline-offset: 4px; margin-bottom: 5mm !important;
}
.paper-label { font-weight: 700; color: #1f1f1f; }
.paper-nowrap { white-space: nowrap; }
.paper-facts { display: grid; grid-template-columns: 1fr 1fr; gap: 6mm; margin-bottom: 5mm; }
.paper-facts > div > div { margin-bottom: 1mm; }

.paper-table { width: 100%; border-collapse: collapse; margin-bottom: 5mm; }
.paper-table th {
  background: var(--clinic-accent); color: #ffffff; font-weight: 700; font-size: 9pt;
  padding: 2mm; text-align: left;
}
.paper-table td { padding: 1.6mm 2mm; border-bottom: 1px solid #e2e2e2; vertical-align: top; }
.paper-table tr { break-inside: avoid; }
.paper-amount { text-align: right; white-space: nowrap; }

.paper-totals { width: 70mm; margin: 0 0 4mm auto; border-collapse: collapse; break-inside: avoid; }
.paper-totals td { padding: 1.2mm 0; }
.paper-totals td:last-child { text-align: right; white-space: nowrap; }
.paper-grand-total td {
  border-top: 2px solid var(--clinic-accent); color: var(--clinic-accent);
  font-weight: 700; font-size: 12pt; padding-top: 2mm;
}
.paper-words {
  background: #f4f4f6; border-left: 3px solid var(--clinic-accent);
  padding: 2.5mm 3mm; margin-bottom: 6mm; break-inside: avoid;
}
.paper-closing { display: grid; grid-template-columns: 1.4fr 1fr; gap: 10mm; break-inside: avoid; }
.paper-terms h2 { font-size: 10pt; margin-bottom: 1.5mm; }
.paper-terms ul, .consent-legal ul { padding-left: 4.5mm; color: #555555; font-size: 8.5pt; }
.paper-signature { text-align: center; align-self: end; min-width: 55mm; }
.paper-signature-image { max-width: 50mm; max-height: 20mm; object-fit: contain; display: block; margin: 0 auto 1mm; }
.paper-signature-line { border-bottom: 1px solid #292929; height: 16mm; margin-bottom: 1.5mm; }
.paper-signatory { font-weight: 700; }
.paper-footer {
  position: absolute; left: 0; right: 0; bottom: 0;
  background: var(--clinic-accent); color: #ffffff;
  text-align: center; font-size: 8.5pt; padding: 3mm 14mm;
}

.rx-facts { display: grid; grid-template-columns: 1fr 1fr 1fr; gap: 5mm; margin-bottom: 4mm; }
.rx-findings { margin-bottom: 4mm; }
.rx-findings > div { margin-bottom: 1.5mm; }
.rx-medicines { position: relative; min-height: 60mm; margin-bottom: 5mm; }
.rx-symbol { color: var(--clinic-accent); opacity: 0.15; font-size: 40pt; font-weight: 700; line-height: 1; }
.rx-watermark {
  position: absolute; inset: 14mm 0 0 0; display: flex; align-items: center; justify-content: center;
  opacity: 0.06; pointer-events: none; z-index: 0;
}
.rx-watermark img { max-width: 110mm; max-height: 60mm; }
.rx-watermark span { color: var(--clinic-accent); font-size: 34pt; font-weight: 700; }
.rx-medicines .paper-table { position: relative; z-index: 1; }
.rx-note { display: block; font-size: 8.5pt; color: #555555; }
.rx-advice { margin-bottom: 8mm; break-inside: avoid; }
.rx-closing { display: flex; justify-content: space-between; align-items: flex-end; break-inside: avoid; }
.rx-next { color: #c62828; font-weight: 700; }
.rx-signatory { color: var(--clinic-accent); font-weight: 700; }

.consent-body { margin-bottom: 8mm; }
.consent-body h2 { font-size: 11pt; margin-bottom: 2mm; }
.consent-body p { margin: 0 0 2.5mm; text-align: justify; }
.consent-body h3 { color: var(--clinic-accent); font-size: 10.5pt; margin: 3mm 0 1.5mm; }
.consent-signatures { display: grid; grid-template-columns: 1fr 1fr; gap: 20mm; margin-bottom: 8mm; break-inside: avoid; }
.consent-signed-on { font-size: 8pt; font-style: italic; color: #555555; }
.consent-legal { font-size: 8.5pt; color: #555555; break-inside: avoid; }

.invoice-bold { padding-left: 20mm; }
.invoice-minimal-mono, .prescription-minimal { color: #111111; }
.prescription-letterhead { padding-right: 20mm; }
.invoice-disclaimer-footer { margin-top: 8mm; text-align: center; font-size: 8.5pt; color: #555555; }

.clinic-paper-preview { box-shadow: 0 10px 30px rgba(15, 23, 42, 0.14); }
@media screen and (min-width: 1024px) {
  .clinic-paper-preview { transform: scale(0.72); transform-origin: top left; margin-bottom: calc(-297mm * 0.28); }
}

@media print {
  @page { size: A4; margin: 0; }
  html, body { margin: 0; padding: 0; }
  body * { visibility: hidden; }
  .print-only, .print-only * { visibility: visible; }
  /* Placed, not fixed: a fixed block repeats page one on every sheet and drops the rest. */
  .print-only { display: block; position: absolute; left: 0; top: 0; width: 210mm; }
  .no-print { display: none !important; }
  /* A long paper keeps its top and bottom padding on every page it runs over. */
  .print-only .clinic-paper {
    box-shadow: none; transform: none; margin: 0;
    -webkit-box-decoration-break: clone; box-decoration-break: clone;
  }
}
`;
