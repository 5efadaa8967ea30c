/**
 * Writes the visit's invoice from the priced plan items: creates it the first time, and on
 * later runs replaces the lines it wrote itself, keeping the lines someone added by hand.
 */
import { invoiceCreationMessage, insertNumberedInvoice } from '../billing/invoiceNumbers';
import { readMoney, toAmount, type Money } from '../billing/money';
import type { BackendClient } from '../foundation/backend/createBackendClient';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { Row } from '../foundation/backend/types';
import type { TreatmentPlanItem } from './treatmentPlan';

type Client = Pick<BackendClient, 'from'>;

export interface VisitInvoiceRequest {
  /** The priced plan items, in plan order. */
  items: readonly TreatmentPlanItem[];
  /** The visit's invoice, or null when it has none yet. */
  invoiceId: string | null;
  patientId: string;
  rootClinicId: string | null;
  /** Stores the case paper; answers its id, or null when the save failed (and said so). */
  saveCasePaper(): Promise<string | null>;
  now?: Date;
}

export type VisitInvoiceOutcome =
  /** `error` is null when the save failed: it has shown its own message. */
  | { ok: false; error: string | null }
  | { ok: true; invoiceId: string; created: boolean; lineError: string | null };

export const LINE_SEPARATOR = ' — ';

/** "Root Canal — #16 (UR 1st Molar)". */
export function lineDescription(item: TreatmentPlanItem): string {
  const place = item.subLabel ? `${item.label} (${item.subLabel})` : item.label;
  return `${item.procedure}${LINE_SEPARATOR}${place}`;
}

/** A line this writer made: a treatment line with no code and no tooth, named "x — y". */
export function isWriterLine(line: Row): boolean {
  return (
    line.item_type === 'treatment' &&
    !line.sac_code &&
    !line.tooth_no &&
    typeof line.description === 'string' &&
    line.description.includes(LINE_SEPARATOR)
  );
}

/** The exact sum of quantity times price over lines or items. */
function linesSum(lines: readonly { qty: unknown; price: unknown }[]): Money {
  return lines.reduce(
    (sum, line) => sum.plus(readMoney(line.qty).times(readMoney(line.price))),
    readMoney(0),
  );
}

const planSum = (items: readonly TreatmentPlanItem[]) =>
  linesSum(items.map((item) => ({ qty: item.procedureQty || 1, price: item.procedureFee ?? 0 })));

const updateFailure = (message: string) => ({
  ok: false as const,
  error: `Could not update invoice: ${message}`,
});

/** The existing invoice's lines, or that it is gone. */
async function readInvoice(client: Client, invoiceId: string) {
  const invoice = await client.from('invoices').select('id').eq('id', invoiceId).maybeSingle();
  if (invoice.error) return { error: invoice.error.message };
  if (!invoice.data) return { gone: true as const };
  const lines = await client
    .from('invoice_items')
    .select('id,description,qty,unit_price,item_type,sac_code,tooth_no')
    .eq('invoice_id', invoiceId);
  if (lines.error) return { error: lines.error.message };
  return { lines: (lines.data ?? []) as Row[] };
}

async function rewrite(
  client: Client,
  invoiceId: string,
  description: string,
  request: VisitInvoiceRequest,
): Promise<VisitInvoiceOutcome | 'gone'> {
  const stored = await readInvoice(client, invoiceId);
  if ('gone' in stored) return 'gone';
  if ('error' in stored) return updateFailure(stored.error ?? '');

  const own = stored.lines.filter(isWriterLine);
  const kept = stored.lines.filter((line) => !isWriterLine(line));
  const keptSum = linesSum(kept.map((line) => ({ qty: line.qty, price: line.unit_price })));
  const total = toAmount(planSum(request.items).plus(keptSum));
  // The server rewrites an issued invoice's status from its payments and the new total, and
  // refuses a total below what is paid: the total goes first, so a refusal leaves the lines.
  const changes: Row = { treatment_description: description, total_amount: total };
  const updated = await updateWithSchemaRetry(client, 'invoices', invoiceId, changes);
  if (updated.error) return updateFailure(updated.error.message);

  if (own.length) {
    const removed = await client
      .from('invoice_items')
      .delete()
      .in(
        'id',
        own.map((line) => String(line.id)),
      );
    if (removed.error) return updateFailure(removed.error.message);
  }
  return { ok: true, invoiceId, created: false, lineError: null };
}

async function create(
  client: Client,
  caseId: string,
  description: string,
  request: VisitInvoiceRequest,
  now: Date,
): Promise<VisitInvoiceOutcome> {
  if (!request.rootClinicId) {
    return {
      ok: false,
      error: 'Could not create invoice: the clinic is still loading. Please try again in a moment.',
    };
  }
  const created = await insertNumberedInvoice<Row>(
    client,
    {
      patient_id: request.patientId,
      case_paper_id: caseId,
      clinic_id: request.rootClinicId,
      treatment_description: description,
      total_amount: toAmount(planSum(request.items)),
      status: 'pending',
    },
    now,
  );
  if (created.error || !created.data) {
    return {
      ok: false,
      error: invoiceCreationMessage(created.error ?? { message: 'no invoice came back.' }),
    };
  }
  return { ok: true, invoiceId: String(created.data.id), created: true, lineError: null };
}

/** One whole run: save the case paper, then write the invoice and its lines. */
export async function generateVisitInvoice(
  client: Client,
  request: VisitInvoiceRequest,
): Promise<VisitInvoiceOutcome> {
  const now = request.now ?? new Date();
  const caseId = await request.saveCasePaper();
  if (!caseId) return { ok: false, error: null };

  const description = request.items.map((item) => item.procedure).join(', ');
  let outcome: VisitInvoiceOutcome | 'gone' = 'gone';
  if (request.invoiceId) outcome = await rewrite(client, request.invoiceId, description, request);
  // An invoice deleted in the editor leaves the visit without one: it gets a new one.
  if (outcome === 'gone') outcome = await create(client, caseId, description, request, now);
  if (!outcome.ok) return outcome;

  const failures: string[] = [];
  for (const item of request.items) {
    const { error } = await insertWithSchemaRetry(client, 'invoice_items', {
      invoice_id: outcome.invoiceId,
      description: lineDescription(item),
      qty: item.procedureQty || 1,
      unit_price: item.procedureFee ?? 0,
      item_type: 'treatment',
    });
    if (error) failures.push(error.message);
  }
  const lineError = failures.length
    ? `Could not add ${failures.length === 1 ? 'an invoice line' : `${failures.length} invoice lines`}: ${failures[0]}`
    : null;
  return { ...outcome, lineError };
}
