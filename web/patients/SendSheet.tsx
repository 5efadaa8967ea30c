import type { ReactNode } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { Spinner } from '../foundation/ui/Spinner';
import type { ConsentTemplateChoice } from './profileFileData';
import { amount, numericDate } from './profileFormat';
import {
  medicineNames,
  rupees,
  type ProfileInvoice,
  type ProfilePrescription,
} from './profileRecords';
import { BUTTON, Loading, MUTED, PRIMARY_BUTTON } from './profileUi';

export type SendKind = 'consent' | 'googleReview' | 'bill' | 'prescription';

export interface SendSheetProps {
  kind: SendKind | null;
  patientName: string;
  onClose(): void;
  templates: readonly ConsentTemplateChoice[];
  templatesLoading: boolean;
  /** The template whose link is being made. */
  sendingTemplateId: string | null;
  onSendConsent(template: ConsentTemplateChoice): void;
  onPaperwork(): void;
  reviewLink: string;
  reviewBusy: boolean;
  onSendReview(): void;
  onMarketing(): void;
  invoices: readonly ProfileInvoice[];
  onSendBill(invoice: ProfileInvoice): void;
  onBillingTab(): void;
  prescriptions: readonly ProfilePrescription[];
  prescriptionsLoading: boolean;
  onSendPrescription(prescription: ProfilePrescription): void;
  onCasesTab(): void;
}

const HEADINGS: Record<SendKind, string> = {
  consent: 'Send a consent form',
  googleReview: 'Ask for a Google review',
  bill: 'Send a bill',
  prescription: 'Send a prescription',
};

function line(kind: SendKind, name: string): string {
  if (kind === 'consent')
    return `Pick a form to send ${name} — they review and sign it on their phone.`;
  if (kind === 'googleReview') return `A short message to ${name} with a link to your listing.`;
  if (kind === 'bill') return `Pick from ${name}'s invoices.`;
  return 'Any prescription already written.';
}

interface EmptyProps {
  heading: string;
  text: string;
  action: string;
  onAction(): void;
}

function Empty({ heading, text, action, onAction }: EmptyProps) {
  return (
    <div className="py-4 text-center">
      <p className="font-medium text-ink">{heading}</p>
      <p className={MUTED}>{text}</p>
      <button type="button" className={`${PRIMARY_BUTTON} mt-3`} onClick={onAction}>
        {action}
      </button>
    </div>
  );
}

function Row({ title, detail, children }: { title: string; detail?: string; children: ReactNode }) {
  return (
    <li className="flex items-center gap-3 py-2">
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium text-ink">{title}</p>
        {detail && <p className="truncate text-xs text-ink-muted">{detail}</p>}
      </div>
      {children}
    </li>
  );
}

/** A list that shows the spinner while loading and its empty state when there is nothing to pick. */
function Listing({
  loading = false,
  empty,
  children,
}: {
  loading?: boolean;
  empty: EmptyProps;
  children: ReactNode[];
}) {
  if (loading) return <Loading />;
  if (children.length === 0) return <Empty {...empty} />;
  return <ul className="divide-y divide-gray-100">{children}</ul>;
}

function BusyButton({
  busy,
  onClick,
  children,
}: {
  busy: boolean;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`${PRIMARY_BUTTON} inline-flex items-center gap-1`}
      disabled={busy}
      onClick={onClick}
    >
      {busy && <Spinner className="h-4 w-4" />}
      {children}
    </button>
  );
}

const NEWEST_FIRST = (a: { created_at: string | null }, b: { created_at: string | null }) =>
  (Date.parse(b.created_at ?? '') || 0) - (Date.parse(a.created_at ?? '') || 0);

/** The sheet from which the staff send one kind of WhatsApp message to the patient. */
export function SendSheet(props: SendSheetProps) {
  const { kind } = props;
  if (!kind) return null;
  let body;
  if (kind === 'consent') {
    body = (
      <Listing
        loading={props.templatesLoading}
        empty={{
          heading: 'No consent forms yet',
          text: 'Set one up once and it can go to every patient after that.',
          action: 'Set it up in Paperwork',
          onAction: props.onPaperwork,
        }}
      >
        {props.templates.map((template) => (
          <Row key={template.id} title={template.name}>
            <BusyButton
              busy={props.sendingTemplateId === template.id}
              onClick={() => props.onSendConsent(template)}
            >
              Send
            </BusyButton>
          </Row>
        ))}
      </Listing>
    );
  } else if (kind === 'googleReview') {
    body = props.reviewLink ? (
      <div className="space-y-3">
        <p className="text-sm text-ink">
          This sends {props.patientName} a WhatsApp message with your review link.
        </p>
        <BusyButton busy={props.reviewBusy} onClick={props.onSendReview}>
          Send the ask
        </BusyButton>
      </div>
    ) : (
      <Empty
        heading="No Google listing connected yet"
        text="Connect your review link, then come back here."
        action="Connect in Marketing"
        onAction={props.onMarketing}
      />
    );
  } else if (kind === 'bill') {
    body = (
      <Listing
        empty={{
          heading: 'No invoices yet',
          text: 'Bills raised for this patient will show up here.',
          action: 'Create an invoice',
          onAction: props.onBillingTab,
        }}
      >
        {[...props.invoices].sort(NEWEST_FIRST).map((invoice) => (
          <Row
            key={invoice.id}
            title={invoice.invoice_number ?? ''}
            detail={`${numericDate(invoice.created_at)} · ${amount(rupees(invoice.total_amount))}`}
          >
            <button type="button" className={BUTTON} onClick={() => props.onSendBill(invoice)}>
              Send
            </button>
          </Row>
        ))}
      </Listing>
    );
  } else {
    body = (
      <Listing
        loading={props.prescriptionsLoading}
        empty={{
          heading: 'No prescriptions yet',
          text: 'Write one from a case paper first.',
          action: 'Go to Case Papers',
          onAction: props.onCasesTab,
        }}
      >
        {[...props.prescriptions]
          .sort(NEWEST_FIRST)
          .slice(0, 10)
          .map((prescription) => (
            <Row
              key={prescription.id}
              title={numericDate(prescription.created_at)}
              detail={medicineNames(prescription) || 'No medications listed'}
            >
              <button
                type="button"
                className={BUTTON}
                onClick={() => props.onSendPrescription(prescription)}
              >
                Send
              </button>
            </Row>
          ))}
      </Listing>
    );
  }
  return (
    <Modal closeOnBackdrop open onClose={props.onClose} title={HEADINGS[kind]}>
      <p className={`${MUTED} mb-3`}>{line(kind, props.patientName)}</p>
      {body}
    </Modal>
  );
}
