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
.rx-watermark span::after { content: attr(data-mark); color: var(--clinic-accent); font-size: 34pt; font-weight: 700; }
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

.bold-bar, .rxl-bar { position: absolute; top: 0; bottom: 0; width: 6mm; background: var(--clinic-accent); }
.bold-bar { left: 0; }
.rxl-bar { right: 0; }
.bold-header { display: flex; justify-content: space-between; align-items: center; margin-bottom: 6mm; }
.bold-title { font-size: 34pt; font-weight: 900; letter-spacing: 0.02em; color: var(--clinic-accent); line-height: 1; }
.bold-badge {
  width: 18mm; height: 18mm; border-radius: 50%; background: var(--clinic-accent); color: #ffffff;
  display: flex; align-items: center; justify-content: center; font-weight: 700; font-size: 14pt;
}
.bold-columns { display: grid; grid-template-columns: 1fr 1fr 1.1fr; gap: 6mm; margin-bottom: 6mm; font-size: 9pt; }
.bold-label, .mono-label, .rxc-label { font-size: 8pt; text-transform: uppercase; letter-spacing: 0.08em; color: #666666; margin-bottom: 1mm; }
.bold-strong, .corp-strong, .mono-strong, .rxc-strong, .rxm-strong { font-weight: 700; }
.bold-fact, .corp-fact, .mono-fact { display: flex; justify-content: space-between; gap: 4mm; margin-bottom: 1mm; }
.bold-fact span:first-child, .corp-fact span:first-child, .mono-fact span:first-child { color: #666666; }
.bold-items, .corp-items, .mono-items, .rxc-medicines, .rxl-medicines, .rxm-medicines { width: 100%; border-collapse: collapse; margin-bottom: 5mm; }
.bold-items th { text-align: left; font-size: 8.5pt; text-transform: uppercase; border-bottom: 2px solid #292929; padding: 2mm; }
.bold-items td { padding: 2mm; border-bottom: 1px solid #e6e6e6; vertical-align: top; }
.bold-items td:nth-child(n+3), .corp-items td:nth-child(n+3), .mono-items td:last-child, .mono-items td:nth-child(3) { text-align: right; white-space: nowrap; }
.bold-tooth, .mono-tooth { font-size: 8pt; color: #666666; }
.bold-totals { width: 75mm; margin: 0 0 6mm auto; border-collapse: collapse; }
.bold-totals td { padding: 1.2mm 0; }
.bold-totals td:last-child, .corp-totals td:last-child { text-align: right; white-space: nowrap; }
.bold-grand td { border-top: 2px solid #1a1a1a; padding-top: 2mm; font-size: 15pt; font-weight: 900; color: var(--clinic-accent); }
.bold-terms, .mono-terms { margin-bottom: 8mm; font-size: 8.5pt; color: #555555; }
.bold-terms h3, .mono-terms h3 { font-size: 10pt; color: #292929; margin-bottom: 1.5mm; }
.bold-footer, .mono-footer, .rxc-footer, .rxm-footer { display: flex; justify-content: space-between; align-items: flex-end; gap: 8mm; break-inside: avoid; }
.bold-signature, .corp-signature, .mono-signature, .rxc-signature, .rxl-signature, .rxm-signature { text-align: center; min-width: 55mm; }
.corp-signature, .rxl-signature { width: 55mm; margin: 6mm 0 6mm auto; }
.bold-signature-image, .corp-signature-image, .mono-signature-image, .rxc-signature-image, .rxl-signature-image, .rxm-signature-image {
  max-width: 50mm; max-height: 20mm; object-fit: contain; display: block; margin: 0 auto 1mm;
}
.bold-signature-line, .corp-signature-line, .mono-signature-line, .rxc-signature-line, .rxl-signature-line, .rxm-signature-line {
  border-bottom: 1px solid #292929; height: 16mm; margin-bottom: 1.5mm;
}
.bold-signatory, .corp-signatory, .mono-signatory, .rxm-signatory { font-weight: 700; }
.rxc-signatory, .rxl-signatory { font-weight: 700; color: var(--clinic-accent); }

.corp-header { display: flex; justify-content: space-between; gap: 8mm; margin-bottom: 6mm; }
.corp-identity { display: flex; gap: 4mm; font-size: 9pt; color: #4b4b4b; }
.corp-logo { max-width: 20mm; max-height: 16mm; object-fit: contain; }
.corp-clinic { font-weight: 700; font-size: 13pt; color: #1f1f1f; }
.corp-title { font-size: 22pt; font-weight: 700; text-align: right; letter-spacing: 0.06em; margin-bottom: 2mm; }
.corp-facts { background: #f1f1f3; padding: 2.5mm 3mm; min-width: 58mm; font-size: 9pt; }
.corp-chip {
  display: inline-block; background: var(--clinic-accent); color: #ffffff; text-transform: uppercase;
  font-weight: 700; font-size: 8.5pt; letter-spacing: 0.08em; padding: 1mm 3mm; margin-bottom: 2mm;
}
.corp-billto { margin-bottom: 5mm; }
.corp-items th { background: var(--clinic-accent); color: #ffffff; text-transform: uppercase; font-size: 8.5pt; padding: 2mm; text-align: left; }
.corp-items td { padding: 2mm; vertical-align: top; }
.corp-items tbody tr:nth-child(even) { background: #f4f4f6; }
.corp-tooth { font-size: 8pt; color: #666666; }
.corp-columns { display: grid; grid-template-columns: 1.3fr 1fr; gap: 8mm; break-inside: avoid; }
.corp-notes-head { background: var(--clinic-accent); color: #ffffff; font-weight: 700; padding: 1.5mm 3mm; font-size: 9pt; }
.corp-notes-body { border: 1px solid #d8d8dc; border-top: none; padding: 3mm; font-size: 8.5pt; color: #555555; }
.corp-notes-body p { margin-bottom: 1.5mm; }
.corp-totals { width: 100%; border-collapse: collapse; align-self: start; }
.corp-totals td { padding: 1.2mm 2mm; }
.corp-grand td { background: #f1f1f3; font-weight: 700; color: var(--clinic-accent); font-size: 12pt; padding: 2.5mm 2mm; }
.corp-contact { text-align: center; font-size: 8.5pt; color: #555555; margin-top: 4mm; }
.corp-thanks { color: var(--clinic-accent); font-style: italic; }

.mono-header { display: flex; justify-content: space-between; gap: 8mm; margin-bottom: 6mm; font-size: 9pt; }
.mono-header .mono-strong { font-size: 13pt; }
.mono-mark { text-align: right; }
.mono-square {
  width: 14mm; height: 14mm; background: #000000; color: #ffffff; margin-left: auto;
  display: flex; align-items: center; justify-content: center; font-weight: 700;
}
.mono-title { font-size: 22pt; font-weight: 900; color: #000000; margin-top: 2mm; }
.mono-columns { display: grid; grid-template-columns: 1fr 1fr; gap: 10mm; margin-bottom: 5mm; }
.mono-items th, .mono-items td { border: 1px solid #000000; padding: 1.8mm 2mm; vertical-align: top; }
.mono-items th { background: #e5e5e5; color: #000000; text-align: left; font-size: 8.5pt; }
.mono-items tfoot td:first-child { text-align: right; }
.mono-grand td { background: #d9d9d9; font-weight: 900; }

.rxc-header { display: flex; justify-content: space-between; gap: 8mm; margin-bottom: 3mm; }
.rxc-clinic, .rxl-clinic { color: var(--clinic-accent); font-weight: 700; font-size: 16pt; }
.rxc-tagline, .rxl-tagline { font-size: 9pt; color: #666666; }
.rxc-contact { text-align: right; font-size: 9pt; color: #4b4b4b; }
.rxc-title {
  display: flex; justify-content: space-between; align-items: baseline; color: var(--clinic-accent);
  font-weight: 700; font-size: 13pt; border-bottom: 2px solid var(--clinic-accent); padding-bottom: 1.5mm; margin-bottom: 3mm;
}
.rxc-title span:last-child { font-size: 9pt; color: #292929; font-weight: 400; }
.rxc-patient { display: grid; grid-template-columns: 1fr 1fr; gap: 6mm; background: #f4f4f6; padding: 3mm; margin-bottom: 4mm; font-size: 9pt; }
.rxc-findings, .rxl-findings, .rxm-findings { margin-bottom: 4mm; }
.rxc-findings > div, .rxl-findings > div, .rxm-findings > div { margin-bottom: 1.5mm; }
.rxc-medicines th { text-align: left; font-size: 8.5pt; color: #666666; padding: 1.5mm 2mm; }
.rxc-medicines td { padding: 1.5mm 2mm; vertical-align: top; }
.rxc-note, .rxl-note { font-style: italic; font-size: 8.5pt; color: #666666; }
.rxc-advice, .rxl-advice, .rxm-advice { margin-bottom: 8mm; break-inside: avoid; }
.rxc-next { color: #c62828; font-weight: 700; }

.rxl-header { display: flex; justify-content: space-between; align-items: center; margin-bottom: 6mm; }
.rxl-badge {
  width: 16mm; height: 16mm; border-radius: 3mm; background: var(--clinic-accent); color: #ffffff;
  display: flex; align-items: center; justify-content: center; font-weight: 700; font-size: 12pt; overflow: hidden;
}
.rxl-badge img { max-width: 100%; max-height: 100%; object-fit: contain; background: #ffffff; }
.rxl-fields { display: grid; grid-template-columns: repeat(3, 1fr); gap: 4mm 6mm; margin-bottom: 5mm; }
.rxl-field { border-bottom: 1px solid #bdbdbd; padding-bottom: 1mm; }
.rxl-field-label, .rxm-field-label { font-size: 7.5pt; text-transform: uppercase; letter-spacing: 0.08em; color: #666666; }
.rxl-symbol { font-family: Georgia, 'Times New Roman', serif; font-size: 28pt; color: var(--clinic-accent); line-height: 1; margin-bottom: 2mm; }
.rxl-medicines th { text-align: left; font-size: 8.5pt; padding: 1.5mm 2mm; border-bottom: 2px solid var(--clinic-accent); }
.rxl-medicines td { padding: 1.8mm 2mm; border-bottom: 1px solid #eeeeee; vertical-align: top; }

.rxm-header { display: flex; justify-content: space-between; gap: 8mm; margin-bottom: 5mm; font-size: 9pt; }
.rxm-header .rxm-strong { font-size: 13pt; }
.rxm-heading { text-align: right; }
.rxm-title { font-size: 18pt; font-weight: 900; color: #000000; }
.rxm-fields { display: flex; flex-wrap: wrap; gap: 3mm 10mm; border-bottom: 1.5px solid #000000; padding-bottom: 3mm; margin-bottom: 4mm; }
.rxm-medicines th, .rxm-medicines td { border: 1px solid #000000; padding: 1.8mm 2mm; vertical-align: top; }
.rxm-medicines th { background: #e5e5e5; color: #000000; text-align: left; font-size: 8.5pt; }
.rxm-medicines small { font-size: 8pt; }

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
