import { SignatureMark } from './ClassicLetterhead';
import { DEFAULT_ADVICE } from './paperLayouts';
import type { PrescriptionDoc } from './paperTypes';
import type { PaperIdentity, PaperSignature } from './paperValues';

interface ClassicPrescriptionBodyProps {
  prescription: PrescriptionDoc;
  identity: PaperIdentity;
  signature: PaperSignature;
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <span className="paper-label">{label}</span> {value}
    </div>
  );
}

export function ClassicPrescriptionBody({
  prescription,
  identity,
  signature,
}: ClassicPrescriptionBodyProps) {
  return (
    <>
      <section className="rx-facts">
        <div>
          <Fact label="Patient Name:" value={prescription.patientName} />
          <Fact label="Patient ID:" value={prescription.patientId} />
        </div>
        <div>
          <Fact label="Age / Sex:" value={prescription.ageSex} />
          <Fact label="Date:" value={prescription.date} />
        </div>
        <div className="paper-nowrap">
          <Fact label="Contact:" value={prescription.contact} />
        </div>
      </section>
      <section className="rx-findings">
        <Fact label="Chief Complaint (C/O):" value={prescription.chiefComplaint} />
        <Fact label="Diagnosis:" value={prescription.diagnosis} />
      </section>
      <section className="rx-medicines">
        <div className="rx-symbol" aria-hidden="true">
          ℞
        </div>
        <div className="rx-watermark" aria-hidden="true">
          {identity.logoUrl ? (
            <img src={identity.logoUrl} alt="" />
          ) : (
            // Drawn from the style sheet, not the text: a mark this faint is decoration only.
            <span data-mark={identity.clinicName} />
          )}
        </div>
        <table className="paper-table">
          <thead>
            <tr>
              <th>S.No.</th>
              <th>Medicine Name</th>
              <th>
                Dosage
                <br />
                (M-A-N)
              </th>
              <th>Duration</th>
              <th>Instructions</th>
            </tr>
          </thead>
          <tbody>
            {prescription.medicines.map((line, index) => (
              <tr key={index}>
                <td>{index + 1}</td>
                <td>
                  <strong>{line.medicine}</strong>
                  {line.note ? <em className="rx-note">{line.note}</em> : null}
                </td>
                <td>{line.dose}</td>
                <td>{line.duration}</td>
                <td>{line.instructions}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
      <section className="rx-advice">
        <strong>INSTRUCTIONS / ADVICE:</strong>
        <br />
        {'• '}
        {prescription.generalInstructions?.trim() || DEFAULT_ADVICE}
      </section>
      <section className="rx-closing">
        <div className="rx-next">
          Next Appointment : <strong>{prescription.nextAppointment}</strong>
        </div>
        <div className="paper-signature">
          <SignatureMark url={signature.signatureUrl} alt="Doctor signature" />
          <div className="rx-signatory">{signature.signatoryName}</div>
        </div>
      </section>
    </>
  );
}
