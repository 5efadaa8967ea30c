import { documentTitle } from './paperLayouts';
import type { PaperIdentity } from './paperValues';
import type { DocumentKind } from './paperTypes';

/** The classic header: logo or monogram, the clinic's identity lines, the rule and the title. */
export function ClassicLetterhead({
  identity,
  kind,
}: {
  identity: PaperIdentity;
  kind: DocumentKind;
}) {
  const { switches } = identity;
  const lines: [string, string][] = [];
  const add = (shown: boolean, label: string, value: string) => {
    if (shown && value) lines.push([label, value]);
  };
  add(switches.tagline, '', identity.tagline);
  add(switches.address, '', identity.address);
  add(switches.phone, 'Email: ', identity.email);
  add(switches.phone, 'Tel: ', identity.phone);
  add(switches.license, 'Reg No: ', identity.licenseNumber);
  add(switches.gst, 'GSTIN: ', identity.gstNumber);
  return (
    <>
      <div className="paper-header">
        {identity.logoUrl ? (
          <img className="paper-logo" src={identity.logoUrl} alt="Clinic logo" />
        ) : (
          <div className="paper-monogram">
            {[...identity.clinicName].slice(0, 2).join('').toUpperCase()}
          </div>
        )}
        <div className="paper-identity">
          <div className="paper-clinic-name">{identity.clinicName}</div>
          {lines.map(([label, value]) => (
            <div key={label + value}>
              {label}
              {value}
            </div>
          ))}
        </div>
      </div>
      <div className="paper-rule" />
      <h1 className="paper-title">{documentTitle(kind)}</h1>
    </>
  );
}

/** The signature image, or the blank line that takes its place. */
export function SignatureMark({ url, alt }: { url: string | null; alt: string }) {
  return url ? (
    <img className="paper-signature-image" src={url} alt={alt} />
  ) : (
    <div className="paper-signature-line" />
  );
}
