/**
 * Runs the visit's invoice writer one run at a time, so a visit never gets two invoices:
 * a request made while a run is writing marks one more run, which starts when that one ends,
 * with the items of that moment and the invoice id the earlier run set.
 */
import type { TreatmentPlanItem } from './treatmentPlan';
import type { VisitInvoiceOutcome, VisitInvoiceRequest } from './visitInvoiceWriter';

export interface VisitInvoiceRunsOptions {
  write(request: Pick<VisitInvoiceRequest, 'items' | 'invoiceId'>): Promise<VisitInvoiceOutcome>;
  /** The priced plan items as they stand when a run starts. */
  currentItems(): readonly TreatmentPlanItem[];
  onBusy(busy: boolean): void;
  onDone(outcome: VisitInvoiceOutcome, silent: boolean): void;
}

/** The answer of the read for the visit's invoice: its id (null when it has none), or why not. */
export type InvoiceIdAnswer = { id: string | null; error: null } | { id: null; error: string };

export function invoiceUnknown(reason: string): string {
  return `Could not check whether this visit already has an invoice (${reason}), so none was made. Try again.`;
}

export class VisitInvoiceRuns {
  private id: string | null = null;
  private running = false;
  /** The one run still to come, and whether it may run without showing the invoice. */
  private next: { silent: boolean } | null = null;
  /** The read of the visit's invoice id; a run waits for it, so it cannot miss that invoice. */
  private idRead: Promise<unknown> = Promise.resolve();
  /** Why the last read of the invoice id failed; while set, no run writes. */
  private idError: string | null = null;

  constructor(private readonly options: VisitInvoiceRunsOptions) {}

  get invoiceId(): string | null {
    return this.id;
  }

  /** An id the invoice editor reported: it becomes the visit's invoice. */
  adopt(invoiceId: string): void {
    this.id = invoiceId;
  }

  /** Why the visit's invoice could not be looked up, or null once it was (or none was asked). */
  get invoiceReadError(): string | null {
    return this.idError;
  }

  /**
   * Reads the visit's invoice id (newest first); taken only while no run has set one. A read
   * that fails leaves the visit's invoice unknown, and runs write nothing until a read succeeds.
   */
  readInvoiceId(read: () => Promise<InvoiceIdAnswer>): Promise<void> {
    const done = read().then(
      (answer) => {
        if (this.idRead !== done) return;
        this.idError = answer.error;
        if (!answer.error && answer.id && this.id === null) this.id = answer.id;
      },
      (error: unknown) => {
        if (this.idRead === done) this.idError = String(error);
      },
    );
    this.idRead = done;
    return done;
  }

  /** Runs now and resolves when this run and its reruns have ended; during a run, only marks one. */
  async request(silent: boolean): Promise<void> {
    if (this.running) {
      this.next = { silent: (this.next?.silent ?? true) && silent };
      return;
    }
    this.running = true;
    this.options.onBusy(true);
    let run: { silent: boolean } | null = { silent };
    try {
      while (run) {
        await this.idRead;
        if (this.idError !== null && this.id === null) {
          this.options.onDone({ ok: false, error: invoiceUnknown(this.idError) }, run.silent);
          break;
        }
        const outcome = await this.options.write({
          items: this.options.currentItems(),
          invoiceId: this.id,
        });
        if (outcome.ok) this.id = outcome.invoiceId;
        this.options.onDone(outcome, run.silent);
        run = this.next;
        this.next = null;
      }
    } finally {
      this.running = false;
      this.options.onBusy(false);
    }
  }
}
