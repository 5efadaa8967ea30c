import { amountInWords } from './amountInWords';
import { SignatureMark } from './ClassicLetterhead';
import { discountRupees, formatPaperAmount, rupees } from './paperFormat';
import type { InvoiceDoc } from './paperTypes';
import type { PaperSignature, PaperTotals } from './paperValues';
import { lineCells } from '../billing/invoiceTotals';

interface ClassicInvoiceBodyProps {
  invoice: InvoiceDoc;
  paperTotals: PaperTotals;
  termsLines: string[];
  signature: PaperSignature;
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <span className="paper-label">{label}</span> {value}
    </div>
  );
}

export function ClassicInvoiceBody({
  invoice,
  paperTotals,
  termsLines,
  signature,
}: ClassicInvoiceBodyProps) {
  const { totals, shownSubtotal, showDiscountRow } = paperTotals;
  return (
    <>
      <section className="paper-facts">
        <div>
          <Fact label="Invoice No:" value={invoice.invoiceNumber} />
          <Fact label="Date:" value={invoice.date} />
          {invoice.paymentMethod ? (
            <Fact label="Payment Method:" value={invoice.paymentMethod} />
          ) : null}
          {invoice.status ? <Fact label="Status:" value={invoice.status} /> : null}
          {invoice.notes ? <Fact label="Notes:" value={invoice.notes} /> : null}
        </div>
        <div>
          <Fact label="Patient Name:" value={invoice.patientName} />
          <Fact label="Patient ID:" value={invoice.patientId} />
          <div className="paper-nowrap">
            <span className="paper-label">Age / Sex:</span> {invoice.ageSex} {'\u00a0'}{' '}
            <span className="paper-label">Contact:</span> {invoice.contact}
          </div>
        </div>
      </section>
      <table className="paper-table">
        <thead>
          <tr>
            <th>S.No</th>
            <th>Service / Treatment Description</th>
            <th>SAC/HSN</th>
            <th>Tooth No.</th>
            <th>Qty</th>
            <th>Unit Price (₹)</th>
            <th>Total (₹)</th>
          </tr>
        </thead>
        <tbody>
          {invoice.items.map((line, index) => {
            const cells = lineCells(line, formatPaperAmount);
            return (
              <tr key={index}>
                <td>{index + 1}</td>
                <td>{line.description}</td>
                <td>{line.sacCode || '—'}</td>
                <td>{line.toothNo || '—'}</td>
                <td>{cells.qty}</td>
                <td className="paper-amount">{cells.unitPrice}</td>
                <td className="paper-amount">{cells.total}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <table className="paper-totals">
        <tbody>
          <tr>
            <td>Subtotal</td>
            <td>{rupees(shownSubtotal)}</td>
          </tr>
          {showDiscountRow ? (
            <tr>
              <td>Discount</td>
              <td>{discountRupees(totals.discount)}</td>
            </tr>
          ) : null}
          <tr>
            <td>Net Taxable Amount</td>
            <td>{rupees(totals.netTaxable)}</td>
          </tr>
          <tr>
            <td>CGST @{totals.cgstPercent}%</td>
            <td>{rupees(totals.cgstAmount)}</td>
          </tr>
          <tr>
            <td>SGST @{totals.sgstPercent}%</td>
            <td>{rupees(totals.sgstAmount)}</td>
          </tr>
          <tr className="paper-grand-total">
            <td>Grand Total</td>
            <td>{rupees(totals.grandTotal)}</td>
          </tr>
        </tbody>
      </table>
      <div className="paper-words">
        <span className="paper-label">Amount in Words:</span>{' '}
        <em>{amountInWords(totals.grandTotal)}</em>
      </div>
      <section className="paper-closing">
        <div className="paper-terms">
          <h2>Terms &amp; Conditions</h2>
          <ul>
            {termsLines.map((line, index) => (
              <li key={index}>{line}</li>
            ))}
          </ul>
        </div>
        <div className="paper-signature">
          <SignatureMark url={signature.signatureUrl} alt="Signature" />
          <div>Authorized Signatory / Seal</div>
          <div className="paper-signatory">{signature.signatoryName}</div>
        </div>
      </section>
    </>
  );
}
