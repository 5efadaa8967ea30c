import type { InvoiceTotals } from '../billing/invoiceTotals';
import { discountRupees, rupees } from './paperFormat';

/** The signature image, or a blank line to sign on, over the signatory's name. */
export function LayoutSignature({
  signatureUrl,
  signatoryName,
  prefix,
}: {
  signatureUrl: string | null;
  signatoryName: string;
  prefix: string;
}) {
  return (
    <div className={`${prefix}-signature`}>
      {signatureUrl ? (
        <img className={`${prefix}-signature-image`} src={signatureUrl} alt="Signature" />
      ) : (
        <div className={`${prefix}-signature-line`} />
      )}
      <div className={`${prefix}-signatory`}>{signatoryName}</div>
    </div>
  );
}

/** The totals rows shared by the invoice bodies: the shown subtotal, discount (when shown), taxes. */
export function totalsRows(totals: InvoiceTotals, showDiscount: boolean): [string, string][] {
  const rows: [string, string][] = [
    ['Subtotal', rupees(showDiscount ? totals.subtotal : totals.subtotal - totals.discount)],
  ];
  if (showDiscount && totals.discount > 0) rows.push(['Discount', discountRupees(totals.discount)]);
  rows.push([`CGST ${totals.cgstPercent}%`, rupees(totals.cgstAmount)]);
  rows.push([`SGST ${totals.sgstPercent}%`, rupees(totals.sgstAmount)]);
  return rows;
}

/** Only the texts that are filled, each on its own line. */
export function FilledLines({
  lines,
  className,
}: {
  lines: (string | false)[];
  className?: string;
}) {
  return (
    <>
      {lines.filter(Boolean).map((line) => (
        <div key={line as string} className={className}>
          {line}
        </div>
      ))}
    </>
  );
}
