import type { CSSProperties, ReactNode } from 'react';
import { ClassicConsentBody } from './ClassicConsentBody';
import { ClassicInvoiceBody } from './ClassicInvoiceBody';
import { ClassicLetterhead } from './ClassicLetterhead';
import { ClassicPrescriptionBody } from './ClassicPrescriptionBody';
import { INVOICE_LAYOUT_BODIES, PRESCRIPTION_LAYOUT_BODIES } from './layoutBodies';
import { layoutId, sheetClassName } from './paperLayouts';
import type {
  ConsentDoc,
  DocumentKind,
  InvoiceDoc,
  PrescriptionDoc,
  PrintTemplate,
} from './paperTypes';
import {
  consentBodyHtml,
  resolveIdentity,
  resolveInvoiceTotals,
  resolveSignature,
  type PaperIdentity,
} from './paperValues';

export interface PaperDocumentProps {
  template: PrintTemplate;
  kind: DocumentKind;
  document?: PrescriptionDoc;
  invoiceDoc?: InvoiceDoc;
  consentDoc?: ConsentDoc;
  /** Extra classes of the sheet, such as "clinic-paper-preview". */
  className?: string;
}

function Sheet({
  identity,
  className,
  footerClass,
  children,
}: {
  identity: PaperIdentity;
  className: string;
  footerClass: string;
  children: ReactNode;
}) {
  const style = { '--clinic-accent': identity.accent } as CSSProperties;
  return (
    <div className={className} style={style}>
      {children}
      {identity.switches.footer && identity.footerText ? (
        <footer className={footerClass}>{identity.footerText}</footer>
      ) : null}
    </div>
  );
}

/**
 * One A4 sheet of an invoice, a prescription or a consent form in the clinic's chosen layout.
 * A pure view: every stored text reaches the sheet through React's escaping, and its look
 * comes from `PRINT_STYLESHEET`.
 */
export function PaperDocument({
  template,
  kind,
  document,
  invoiceDoc,
  consentDoc,
  className,
}: PaperDocumentProps) {
  const identity = resolveIdentity(template);
  const { switches } = identity;

  if (kind === 'Prescriptions' && document) {
    const id = layoutId(template.prescriptionLayout);
    const signature = resolveSignature(identity, template, document, 'signatory');
    const Body = id === 'classic' ? undefined : PRESCRIPTION_LAYOUT_BODIES[id];
    if (Body) {
      return (
        <Sheet
          identity={identity}
          className={sheetClassName(kind, id, className)}
          footerClass="invoice-disclaimer-footer"
        >
          <Body
            document={document}
            clinicName={identity.clinicName}
            tagline={identity.tagline}
            address={identity.address}
            phone={identity.phone}
            email={identity.email}
            licenseNumber={identity.licenseNumber}
            logoUrl={identity.logoUrl}
            signatureUrl={signature.signatureUrl}
            signatoryName={signature.signatoryName}
            initials={signature.initials}
          />
        </Sheet>
      );
    }
    return (
      <Sheet
        identity={identity}
        className={sheetClassName(kind, null, className)}
        footerClass="paper-footer"
      >
        <ClassicLetterhead identity={identity} kind={kind} />
        <ClassicPrescriptionBody
          prescription={document}
          identity={identity}
          signature={signature}
        />
      </Sheet>
    );
  }

  if (kind === 'Invoices' && invoiceDoc) {
    const id = layoutId(template.invoiceLayout);
    const paperTotals = resolveInvoiceTotals(invoiceDoc, template, switches.discount);
    const signature = resolveSignature(identity, template, invoiceDoc, 'clinic');
    const Body = id === 'classic' ? undefined : INVOICE_LAYOUT_BODIES[id];
    if (Body) {
      return (
        <Sheet
          identity={identity}
          className={sheetClassName(kind, id, className)}
          footerClass="invoice-disclaimer-footer"
        >
          <Body
            invoiceDoc={invoiceDoc}
            totals={paperTotals.totals}
            clinicName={identity.clinicName}
            address={identity.address}
            phone={identity.phone}
            email={identity.email}
            gstNumber={identity.gstNumber}
            logoUrl={identity.logoUrl}
            termsLines={identity.termsLines}
            showDiscount={switches.discount}
            signatureUrl={signature.signatureUrl}
            signatoryName={signature.signatoryName}
            initials={signature.initials}
          />
        </Sheet>
      );
    }
    return (
      <Sheet
        identity={identity}
        className={sheetClassName(kind, null, className)}
        footerClass="paper-footer"
      >
        <ClassicLetterhead identity={identity} kind={kind} />
        <ClassicInvoiceBody
          invoice={invoiceDoc}
          paperTotals={paperTotals}
          termsLines={identity.termsLines}
          signature={signature}
        />
      </Sheet>
    );
  }

  const clinicSignature = resolveSignature(identity, template, undefined, 'clinic');
  return (
    <Sheet
      identity={identity}
      className={sheetClassName(kind, null, className)}
      footerClass="paper-footer"
    >
      <ClassicLetterhead identity={identity} kind={kind} />
      {kind === 'Consent Forms' && consentDoc ? (
        <ClassicConsentBody
          consent={consentDoc}
          bodyHtml={consentBodyHtml(consentDoc, template)}
          identity={identity}
          clinicSignatureUrl={clinicSignature.signatureUrl}
        />
      ) : null}
    </Sheet>
  );
}
