import type { ReactNode } from 'react';
import type { PrescriptionLayoutProps } from './layoutProps';
import { FilledLines, LayoutSignature } from './LayoutParts';
import { DEFAULT_ADVICE } from './paperLayouts';

const adviceOf = (props: PrescriptionLayoutProps) =>
  props.document.generalInstructions?.trim() || DEFAULT_ADVICE;

function Findings({ props, prefix }: { props: PrescriptionLayoutProps; prefix: string }) {
  return (
    <div className={`${prefix}-findings`}>
      <div>
        <b>Chief Complaint (C/O):</b> {props.document.chiefComplaint}
      </div>
      <div>
        <b>Diagnosis:</b> {props.document.diagnosis}
      </div>
    </div>
  );
}

type Medicine = PrescriptionLayoutProps['document']['medicines'][number];

/** The numbered medicines table every layout prints; each draws the name cell its own way. */
function MedicinesTable({
  prefix,
  medicines,
  lastHeading = 'Instructions',
  nameCell,
}: {
  prefix: string;
  medicines: readonly Medicine[];
  lastHeading?: string;
  nameCell: (medicine: Medicine) => ReactNode;
}) {
  return (
    <table className={`${prefix}-medicines`}>
      <thead>
        <tr>
          <th>#</th>
          <th>Medicine</th>
          <th>Dosage</th>
          <th>Duration</th>
          <th>{lastHeading}</th>
        </tr>
      </thead>
      <tbody>
        {medicines.map((medicine, index) => (
          <tr key={index}>
            <td>{index + 1}</td>
            <td>{nameCell(medicine)}</td>
            <td>{medicine.dose}</td>
            <td>{medicine.duration}</td>
            <td>{medicine.instructions}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function LabelledFacts({ facts, prefix }: { facts: [string, string][]; prefix: string }) {
  return (
    <div className={`${prefix}-fields`}>
      {facts.map(([label, value]) => (
        <div key={label} className={`${prefix}-field`}>
          <div className={`${prefix}-field-label`}>{label}</div>
          <div className={`${prefix}-field-value`}>{value}</div>
        </div>
      ))}
    </div>
  );
}

export function CompactPrescriptionLayout(props: PrescriptionLayoutProps) {
  const doc = props.document;
  return (
    <>
      <div className="rxc-header">
        <div>
          <div className="rxc-clinic">{props.clinicName}</div>
          <FilledLines lines={[props.tagline]} className="rxc-tagline" />
        </div>
        <div className="rxc-contact">
          <FilledLines lines={[props.address, !!props.phone && `Tel: ${props.phone}`]} />
        </div>
      </div>
      <div className="rxc-title">
        <span>Prescription</span>
        <span>{doc.date}</span>
      </div>
      <div className="rxc-patient">
        <div>
          <div className="rxc-label">Patient</div>
          <div className="rxc-strong">{doc.patientName}</div>
          <div>ID: {doc.patientId}</div>
        </div>
        <div>
          <div className="rxc-label">Details</div>
          <div>{doc.ageSex}</div>
          <div>{doc.contact}</div>
        </div>
      </div>
      <Findings props={props} prefix="rxc" />
      <MedicinesTable
        prefix="rxc"
        medicines={doc.medicines}
        nameCell={(medicine) => (
          <>
            <b>{medicine.medicine}</b>
            {medicine.note ? <div className="rxc-note">{medicine.note}</div> : null}
          </>
        )}
      />
      <div className="rxc-advice">
        <b>Instructions / Advice:</b> {adviceOf(props)}
      </div>
      <div className="rxc-footer">
        <div className="rxc-next">Next Appointment: {doc.nextAppointment}</div>
        <LayoutSignature
          prefix="rxc"
          signatureUrl={props.signatureUrl}
          signatoryName={props.signatoryName}
        />
      </div>
    </>
  );
}

export function LetterheadPrescriptionLayout(props: PrescriptionLayoutProps) {
  const doc = props.document;
  return (
    <>
      <div className="rxl-bar" />
      <div className="rxl-header">
        <div>
          <div className="rxl-clinic">{props.clinicName}</div>
          <FilledLines lines={[props.tagline]} className="rxl-tagline" />
        </div>
        <div className="rxl-badge">
          {props.logoUrl ? <img src={props.logoUrl} alt="" /> : props.initials}
        </div>
      </div>
      <LabelledFacts
        prefix="rxl"
        facts={[
          ['Patient Name', doc.patientName],
          ['Age / Sex', doc.ageSex],
          ['Patient ID', doc.patientId],
          ['Date', doc.date],
          ['Contact', doc.contact],
        ]}
      />
      <Findings props={props} prefix="rxl" />
      <div className="rxl-symbol" aria-hidden="true">
        ℞
      </div>
      <MedicinesTable
        prefix="rxl"
        medicines={doc.medicines}
        lastHeading="Qty"
        nameCell={(medicine) => (
          <>
            {medicine.medicine}
            {medicine.note ? <div className="rxl-note">{medicine.note}</div> : null}
          </>
        )}
      />
      <div className="rxl-advice">
        <b>Instructions / Advice:</b> {adviceOf(props)}
        <br />
        <b>Next Appointment:</b> {doc.nextAppointment}
      </div>
      <LayoutSignature
        prefix="rxl"
        signatureUrl={props.signatureUrl}
        signatoryName={props.signatoryName}
      />
    </>
  );
}

export function MinimalPrescriptionLayout(props: PrescriptionLayoutProps) {
  const doc = props.document;
  return (
    <>
      <div className="rxm-header">
        <div>
          <div className="rxm-strong">{props.clinicName}</div>
          <FilledLines lines={[props.address, props.phone]} />
        </div>
        <div className="rxm-heading">
          <div className="rxm-title">Prescription</div>
          <div>{doc.date}</div>
        </div>
      </div>
      <LabelledFacts
        prefix="rxm"
        facts={[
          ['Patient', doc.patientName],
          ['Patient ID', doc.patientId],
          ['Age / Sex', doc.ageSex],
          ['Contact', doc.contact],
        ]}
      />
      <Findings props={props} prefix="rxm" />
      <MedicinesTable
        prefix="rxm"
        medicines={doc.medicines}
        nameCell={(medicine) => (
          <>
            {medicine.medicine}
            {medicine.note ? <small> — {medicine.note}</small> : null}
          </>
        )}
      />
      <div className="rxm-advice">
        <b>Instructions / Advice:</b> {adviceOf(props)}
      </div>
      <div className="rxm-footer">
        <div>Next Appointment: {doc.nextAppointment}</div>
        <LayoutSignature
          prefix="rxm"
          signatureUrl={props.signatureUrl}
          signatoryName={props.signatoryName}
        />
      </div>
    </>
  );
}
