import { SignatureMark } from './ClassicLetterhead';
import { consentContentNodes } from './consentContent';
import type { ConsentDoc } from './paperTypes';
import type { PaperIdentity } from './paperValues';

const LEGAL_LINES = [
  'This consent is specific to the procedure or treatment described above.',
  'The patient has been given the opportunity to ask questions and receive satisfactory answers.',
  'This consent may be withdrawn at any time prior to the commencement of the procedure.',
  'This is a digitally signed document and is legally valid under the IT Act, 2000.',
];

interface ClassicConsentBodyProps {
  consent: ConsentDoc;
  bodyHtml: string;
  identity: PaperIdentity;
  /** The clinic's signature image, null when switched off or missing. */
  clinicSignatureUrl: string | null;
}

export function ClassicConsentBody({
  consent,
  bodyHtml,
  identity,
  clinicSignatureUrl,
}: ClassicConsentBodyProps) {
  const patientSignature = consent.signatureDataUrl?.trim() || null;
  return (
    <>
      <section className="paper-facts">
        <div>
          <div>
            <span className="paper-label">Patient Name:</span> {consent.patientName || '—'}
          </div>
          <div>
            <span className="paper-label">Patient ID:</span> {consent.patientId || '—'}
          </div>
        </div>
        <div>
          <div>
            <span className="paper-label">Document:</span> {consent.documentName || 'Consent Form'}
          </div>
          <div>
            <span className="paper-label">Date Signed:</span> {consent.date}
          </div>
        </div>
      </section>
      <section className="consent-body">
        <h2>Terms &amp; Conditions</h2>
        {consentContentNodes(bodyHtml)}
      </section>
      <section className="consent-signatures">
        <div className="paper-signature">
          <SignatureMark url={patientSignature} alt="Patient signature" />
          <div>Patient Signature</div>
          {patientSignature ? (
            <div className="consent-signed-on">Electronically signed on {consent.date}</div>
          ) : null}
        </div>
        <div className="paper-signature">
          <SignatureMark url={clinicSignatureUrl} alt="Doctor signature" />
          <div>{identity.clinicName}</div>
        </div>
      </section>
      <section className="consent-legal">
        <strong>Terms &amp; Conditions</strong>
        <ul>
          {LEGAL_LINES.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      </section>
    </>
  );
}
