import type { ReactNode } from 'react';
import { lineCells } from '../billing/invoiceTotals';
import type { InvoiceLayoutProps } from './layoutProps';
import { FilledLines, LayoutSignature, totalsRows } from './LayoutParts';
import { rupees } from './paperFormat';

function Facts({
  props,
  prefix,
  dateLabel,
}: {
  props: InvoiceLayoutProps;
  prefix: string;
  dateLabel: string;
}) {
  const doc = props.invoiceDoc;
  const facts: [string, string][] = [
    ['Invoice #', doc.invoiceNumber],
    [dateLabel, doc.date],
    ['Patient ID', doc.patientId],
  ];
  if (doc.paymentMethod) facts.push(['Payment', doc.paymentMethod]);
  return (
    <div className={`${prefix}-facts`}>
      {facts.map(([label, value]) => (
        <div key={label} className={`${prefix}-fact`}>
          <span>{label}</span>
          <span>{value}</span>
        </div>
      ))}
    </div>
  );
}

type Item = InvoiceLayoutProps['invoiceDoc']['items'][number];

/** The items table of the layouts that lead with the quantity; `children` is its footer, if any. */
function QtyFirstItemsTable({
  prefix,
  items,
  children,
}: {
  prefix: string;
  items: readonly Item[];
  children?: ReactNode;
}) {
  return (
    <table className={`${prefix}-items`}>
      <thead>
        <tr>
          <th>Qty</th>
          <th>Description</th>
          <th>Unit Price</th>
          <th>Amount</th>
        </tr>
      </thead>
      <tbody>
        {items.map((item, index) => {
          const cells = lineCells(item, rupees);
          return (
            <tr key={index}>
              <td>{cells.qty}</td>
              <td>
                {item.description}
                {item.toothNo ? (
                  <div className={`${prefix}-tooth`}>Tooth {item.toothNo}</div>
                ) : null}
              </td>
              <td>{cells.unitPrice}</td>
              <td>{cells.total}</td>
            </tr>
          );
        })}
      </tbody>
      {children}
    </table>
  );
}

function TermsBlock({ lines, prefix }: { lines: string[]; prefix: string }) {
  if (lines.length === 0) return null;
  return (
    <div className={`${prefix}-terms`}>
      <h3>Terms &amp; Conditions</h3>
      {lines.map((line, index) => (
        <p key={index}>{line}</p>
      ))}
    </div>
  );
}

export function BoldInvoiceLayout(props: InvoiceLayoutProps) {
  const doc = props.invoiceDoc;
  const { totals } = props;
  return (
    <>
      <div className="bold-bar" />
      <div className="bold-header">
        <div className="bold-title">INVOICE</div>
        <div className="bold-badge">{props.initials}</div>
      </div>
      <div className="bold-columns">
        <div>
          <div className="bold-label">From</div>
          <div className="bold-strong">{props.clinicName}</div>
          <FilledLines lines={[props.address, props.phone, props.email]} />
        </div>
        <div>
          <div className="bold-label">Bill To</div>
          <div className="bold-strong">{doc.patientName}</div>
          <FilledLines lines={[doc.contact, doc.ageSex]} />
        </div>
        <Facts props={props} prefix="bold" dateLabel="Invoice Date" />
      </div>
      <QtyFirstItemsTable prefix="bold" items={doc.items} />
      <table className="bold-totals">
        <tbody>
          {totalsRows(totals, props.showDiscount).map(([label, value]) => (
            <tr key={label}>
              <td>{label}</td>
              <td>{value}</td>
            </tr>
          ))}
          <tr className="bold-grand">
            <td>TOTAL</td>
            <td>{rupees(totals.grandTotal)}</td>
          </tr>
        </tbody>
      </table>
      <TermsBlock lines={props.termsLines} prefix="bold" />
      <div className="bold-footer">
        <div>
          {props.clinicName}
          {props.phone ? ` · ${props.phone}` : ''}
        </div>
        <LayoutSignature
          prefix="bold"
          signatureUrl={props.signatureUrl}
          signatoryName={props.signatoryName}
        />
      </div>
    </>
  );
}

export function CorporateInvoiceLayout(props: InvoiceLayoutProps) {
  const doc = props.invoiceDoc;
  const { totals } = props;
  return (
    <>
      <div className="corp-header">
        <div className="corp-identity">
          {props.logoUrl ? <img className="corp-logo" src={props.logoUrl} alt="" /> : null}
          <div>
            <div className="corp-clinic">{props.clinicName}</div>
            <FilledLines
              lines={[
                props.address,
                !!props.phone && `Phone: ${props.phone}`,
                props.email,
                !!props.gstNumber && `GSTIN: ${props.gstNumber}`,
              ]}
            />
          </div>
        </div>
        <div>
          <div className="corp-title">INVOICE</div>
          <div className="corp-facts">
            <div className="corp-fact">
              <span>Date</span>
              <span>{doc.date}</span>
            </div>
            <div className="corp-fact">
              <span>Invoice #</span>
              <span>{doc.invoiceNumber}</span>
            </div>
            <div className="corp-fact">
              <span>Patient ID</span>
              <span>{doc.patientId}</span>
            </div>
            {doc.paymentMethod ? (
              <div className="corp-fact">
                <span>Payment</span>
                <span>{doc.paymentMethod}</span>
              </div>
            ) : null}
          </div>
        </div>
      </div>
      <div className="corp-chip">Bill To</div>
      <div className="corp-billto">
        <div className="corp-strong">{doc.patientName}</div>
        <FilledLines lines={[doc.contact]} />
      </div>
      <table className="corp-items">
        <thead>
          <tr>
            <th>Description</th>
            <th>Qty</th>
            <th>Unit Price</th>
            <th>Amount</th>
          </tr>
        </thead>
        <tbody>
          {doc.items.map((item, index) => {
            const cells = lineCells(item, rupees);
            return (
              <tr key={index}>
                <td>
                  {item.description}
                  {item.toothNo ? (
                    <span className="corp-tooth"> (Tooth {item.toothNo})</span>
                  ) : null}
                </td>
                <td>{cells.qty}</td>
                <td>{cells.unitPrice}</td>
                <td>{cells.total}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div className="corp-columns">
        <div className="corp-notes">
          <div className="corp-notes-head">Other Comments</div>
          <div className="corp-notes-body">
            {props.termsLines.map((line, index) => (
              <p key={index}>{line}</p>
            ))}
            <p>Please quote invoice {doc.invoiceNumber} with your payment.</p>
          </div>
        </div>
        <table className="corp-totals">
          <tbody>
            {totalsRows(totals, props.showDiscount).map(([label, value]) => (
              <tr key={label}>
                <td>{label}</td>
                <td>{value}</td>
              </tr>
            ))}
            <tr className="corp-grand">
              <td>Total</td>
              <td>{rupees(totals.grandTotal)}</td>
            </tr>
          </tbody>
        </table>
      </div>
      <LayoutSignature
        prefix="corp"
        signatureUrl={props.signatureUrl}
        signatoryName={props.signatoryName}
      />
      <div className="corp-contact">
        If you have any questions about this invoice, please contact {props.clinicName}
        {props.phone ? ` on ${props.phone}` : ''}.
        <br />
        <span className="corp-thanks">Thank you for your visit.</span>
      </div>
    </>
  );
}

export function MinimalMonoInvoiceLayout(props: InvoiceLayoutProps) {
  const doc = props.invoiceDoc;
  const { totals } = props;
  return (
    <>
      <div className="mono-header">
        <div>
          <div className="mono-strong">{props.clinicName}</div>
          <FilledLines lines={[props.address, props.phone, props.email]} />
        </div>
        <div className="mono-mark">
          <div className="mono-square">{props.initials}</div>
          <div className="mono-title">INVOICE</div>
        </div>
      </div>
      <div className="mono-columns">
        <div>
          <div className="mono-label">Bill To</div>
          <div className="mono-strong">{doc.patientName}</div>
          <FilledLines lines={[doc.contact]} />
        </div>
        <Facts props={props} prefix="mono" dateLabel="Invoice Date" />
      </div>
      <QtyFirstItemsTable prefix="mono" items={doc.items}>
        <tfoot>
          {totalsRows(totals, props.showDiscount).map(([label, value]) => (
            <tr key={label}>
              <td colSpan={3}>{label}</td>
              <td>{value}</td>
            </tr>
          ))}
          <tr className="mono-grand">
            <td colSpan={3}>Total</td>
            <td>{rupees(totals.grandTotal)}</td>
          </tr>
        </tfoot>
      </QtyFirstItemsTable>
      <TermsBlock lines={props.termsLines} prefix="mono" />
      <div className="mono-footer">
        <div>{props.clinicName}</div>
        <LayoutSignature
          prefix="mono"
          signatureUrl={props.signatureUrl}
          signatoryName={props.signatoryName}
        />
      </div>
    </>
  );
}
