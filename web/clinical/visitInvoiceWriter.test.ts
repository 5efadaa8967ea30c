import { describe, expect, it } from 'vitest';
import type { BackendClient } from '../foundation/backend/createBackendClient';
import type { Row } from '../foundation/backend/types';
import type { TreatmentPlanItem } from './treatmentPlan';
import { VisitInvoiceRuns, type InvoiceIdAnswer } from './visitInvoiceRuns';
import { generateVisitInvoice, type VisitInvoiceRequest } from './visitInvoiceWriter';

type Action = 'select' | 'insert' | 'update' | 'delete';
interface Call {
  table: string;
  action: Action;
}

/**
 * Invoice tables in memory, as the server keeps them: ids made on insert, invoice numbers
 * unique per clinic (23505), and a count-only read answering `visible` when it is set.
 */
function invoiceBackend(
  options: { visible?: number; fail?: (call: Call, row?: Row) => string | null } = {},
) {
  const tables: Record<string, Row[]> = {
    invoices: [],
    invoice_items: [],
    invoice_discounts: [],
    invoice_payments: [],
  };
  const writes: Call[] = [];
  let made = 0;
  const from = (table: string) => {
    let action: Action = 'select';
    let values: Row | null = null;
    let head = false;
    let one = false;
    const filters: ((row: Row) => boolean)[] = [];
    const chain = {
      select(_columns?: string, opts?: { head?: boolean }) {
        head = Boolean(opts?.head);
        return chain;
      },
      insert(row: Row) {
        action = 'insert';
        values = row;
        return chain;
      },
      update(row: Row) {
        action = 'update';
        values = row;
        return chain;
      },
      delete() {
        action = 'delete';
        return chain;
      },
      eq(column: string, value: unknown) {
        filters.push((row) => row[column] === value);
        return chain;
      },
      in(column: string, list: unknown[]) {
        filters.push((row) => list.includes(row[column]));
        return chain;
      },
      like(column: string, pattern: string) {
        const prefix = pattern.replace(/\*$/, '');
        filters.push((row) => String(row[column]).startsWith(prefix));
        return chain;
      },
      order: () => chain,
      limit: () => chain,
      single() {
        one = true;
        return chain;
      },
      maybeSingle() {
        one = true;
        return chain;
      },
      then(resolve: (answer: unknown) => void) {
        const call = { table, action };
        const rows = tables[table] ?? [];
        const matching = rows.filter((row) => filters.every((f) => f(row)));
        const failure = options.fail?.(call, values ?? undefined);
        if (action !== 'select') writes.push(call);
        if (failure) return resolve({ data: null, error: { message: failure } });
        if (action === 'insert') {
          const row = { id: `${table}-${++made}`, ...values } as Row;
          if (
            table === 'invoices' &&
            rows.some(
              (r) => r.clinic_id === row.clinic_id && r.invoice_number === row.invoice_number,
            )
          ) {
            return resolve({
              data: null,
              error: { code: '23505', message: 'duplicate key value' },
            });
          }
          rows.push(row);
          return resolve({ data: row, error: null });
        }
        if (action === 'update') {
          matching.forEach((row) => Object.assign(row, values));
          return resolve({ data: matching, error: null });
        }
        if (action === 'delete') {
          tables[table] = rows.filter((row) => !matching.includes(row));
          return resolve({ data: null, error: null });
        }
        if (head)
          return resolve({ data: null, error: null, count: options.visible ?? rows.length });
        return resolve({ data: one ? (matching[0] ?? null) : matching, error: null });
      },
    };
    return chain;
  };
  return { client: { from } as unknown as Pick<BackendClient, 'from'>, tables, writes };
}

const item = (
  id: string,
  procedure: string,
  fee: number,
  qty = 1,
  extra: Partial<TreatmentPlanItem> = {},
): TreatmentPlanItem => ({
  id,
  source: 'tooth',
  label: '#16',
  subLabel: 'UR 1st Molar',
  procedure,
  procedureFee: fee,
  procedureQty: qty,
  planStatus: 'completed',
  ...extra,
});

const NOW = new Date(2025, 5, 1, 10, 0);

function request(
  items: readonly TreatmentPlanItem[],
  invoiceId: string | null = null,
  saved: string | null = 'cp1',
): VisitInvoiceRequest {
  return {
    items,
    invoiceId,
    patientId: 'p1',
    rootClinicId: 'root',
    saveCasePaper: async () => saved,
    now: NOW,
  };
}

/** The visit's own line on invoice `inv`, as an earlier run stored it. */
const ownLine = (extra: Row = {}): Row => ({
  id: 'own',
  invoice_id: 'inv',
  description: 'Filling — #16',
  qty: 1,
  unit_price: 900,
  item_type: 'treatment',
  ...extra,
});

const lines = (rows: Row[]) => rows.map((r) => [r.description, r.qty, r.unit_price, r.item_type]);

describe('generateVisitInvoice', () => {
  it('creates one issued, unpaid invoice billing every priced item', async () => {
    const { client, tables } = invoiceBackend();
    const outcome = await generateVisitInvoice(
      client,
      request([
        item('tooth:a', 'Root Canal', 500, 3),
        item('soft_tissue:tongue', 'Biopsy', 0.1, 1, { label: 'Tongue', subLabel: undefined }),
        item('tmj:left', 'Splint', 0.2, 1, {
          label: 'Left TMJ',
          subLabel: undefined,
          planStatus: 'planned',
        }),
      ]),
    );
    expect(outcome).toEqual({ ok: true, invoiceId: 'invoices-1', created: true, lineError: null });
    expect(tables.invoices).toEqual([
      {
        id: 'invoices-1',
        invoice_number: 'INV-2025-0001',
        patient_id: 'p1',
        case_paper_id: 'cp1',
        clinic_id: 'root',
        treatment_description: 'Root Canal, Biopsy, Splint',
        total_amount: 1500.3,
        status: 'pending',
      },
    ]);
    expect(lines(tables.invoice_items)).toEqual([
      ['Root Canal — #16 (UR 1st Molar)', 3, 500, 'treatment'],
      ['Biopsy — Tongue', 1, 0.1, 'treatment'],
      ['Splint — Left TMJ', 1, 0.2, 'treatment'],
    ]);
  });

  it.each([
    [12, 'INV-2025-0013'],
    [9999, 'INV-2025-10000'],
  ])('numbers after %i visible invoices as %s', async (visible, expected) => {
    const { client, tables } = invoiceBackend({ visible });
    await generateVisitInvoice(client, request([item('tooth:a', 'Filling', 900)]));
    expect(tables.invoices[0].invoice_number).toBe(expected);
  });

  it('takes the next number when the counted one is taken, and gives up after 20 tries', async () => {
    const taken = invoiceBackend({ visible: 1 });
    taken.tables.invoices.push(
      { id: 'x', clinic_id: 'root', invoice_number: 'INV-2025-0002' },
      { id: 'y', clinic_id: 'root', invoice_number: 'INV-2025-0003' },
    );
    await generateVisitInvoice(taken.client, request([item('tooth:a', 'Filling', 900)]));
    expect(taken.tables.invoices.map((r) => r.invoice_number)).toEqual([
      'INV-2025-0002',
      'INV-2025-0003',
      'INV-2025-0004',
    ]);

    let tries = 0;
    const always = invoiceBackend();
    const client = {
      from: (table: string) => {
        const query = always.client.from(table) as unknown as Record<string, unknown>;
        if (table !== 'invoices') return query;
        const insert = query.insert as (row: Row) => unknown;
        query.insert = (row: Row) => {
          tries += 1;
          always.tables.invoices.push({ ...row, id: `taken-${tries}` });
          return insert(row);
        };
        return query;
      },
    } as unknown as Pick<BackendClient, 'from'>;
    const outcome = await generateVisitInvoice(client, request([item('tooth:a', 'Filling', 900)]));
    expect(tries).toBe(20);
    expect(outcome).toEqual({ ok: false, error: 'Could not create invoice: duplicate key value' });
    expect(always.tables.invoice_items).toEqual([]);
  });

  it('a rewrite keeps hand lines, replaces its own, and totals both', async () => {
    const { client, tables } = invoiceBackend();
    tables.invoices.push({
      id: 'inv',
      clinic_id: 'root',
      invoice_number: 'INV-2025-0007',
      status: 'pending',
      total_amount: 900,
      paid_amount: 0,
    });
    tables.invoice_items.push(
      ownLine({ sac_code: null, tooth_no: null }),
      {
        id: 'listed',
        invoice_id: 'inv',
        description: 'Scaling — full mouth',
        qty: 1,
        unit_price: 300,
        item_type: 'treatment',
        sac_code: '9993',
        tooth_no: null,
      },
      {
        id: 'tooth',
        invoice_id: 'inv',
        description: 'Filling — again',
        qty: 1,
        unit_price: 50,
        item_type: 'treatment',
        sac_code: null,
        tooth_no: '26',
      },
      {
        id: 'plain',
        invoice_id: 'inv',
        description: 'Consultation',
        qty: 2,
        unit_price: 100,
        item_type: 'treatment',
        sac_code: null,
        tooth_no: null,
      },
      {
        id: 'med',
        invoice_id: 'inv',
        description: 'Ibuprofen — 400',
        qty: 1,
        unit_price: 40,
        item_type: 'medication',
        sac_code: null,
        tooth_no: null,
      },
      {
        id: 'other',
        invoice_id: 'elsewhere',
        description: 'Filling — #11',
        qty: 1,
        unit_price: 1,
        item_type: 'treatment',
      },
    );
    const outcome = await generateVisitInvoice(
      client,
      request(
        [
          item('tooth:a', 'Filling', 900),
          item('tooth:b', 'Crown', 4000, 1, { label: '#26', subLabel: undefined }),
        ],
        'inv',
      ),
    );
    expect(outcome).toEqual({ ok: true, invoiceId: 'inv', created: false, lineError: null });
    expect(tables.invoice_items.map((r) => r.id).slice(0, 5)).toEqual([
      'listed',
      'tooth',
      'plain',
      'med',
      'other',
    ]);
    expect(lines(tables.invoice_items.filter((r) => r.invoice_id === 'inv').slice(4))).toEqual([
      ['Filling — #16 (UR 1st Molar)', 1, 900, 'treatment'],
      ['Crown — #26', 1, 4000, 'treatment'],
    ]);
    expect(tables.invoices[0]).toMatchObject({
      invoice_number: 'INV-2025-0007',
      treatment_description: 'Filling, Crown',
      total_amount: 900 + 4000 + 300 + 50 + 200 + 40,
      status: 'pending',
    });
  });

  it('a rewrite of an issued invoice leaves its status and paid amount to the server', async () => {
    const { client, tables } = invoiceBackend();
    tables.invoices.push({ id: 'inv', clinic_id: 'root', status: 'paid', total_amount: 900 });
    tables.invoice_payments.push({ invoice_id: 'inv', amount: 900 });
    await generateVisitInvoice(client, request([item('tooth:a', 'Filling', 1200)], 'inv'));
    expect(tables.invoices[0]).toEqual({
      id: 'inv',
      clinic_id: 'root',
      status: 'paid',
      total_amount: 1200,
      treatment_description: 'Filling',
    });
  });

  it('a failed save writes nothing', async () => {
    const { client, writes } = invoiceBackend();
    const outcome = await generateVisitInvoice(
      client,
      request([item('tooth:a', 'Filling', 900)], null, null),
    );
    expect(outcome).toEqual({ ok: false, error: null });
    expect(writes).toEqual([]);
  });

  it('a failed deletion of the old lines stops the run', async () => {
    const { client, tables, writes } = invoiceBackend({
      fail: (call) =>
        call.table === 'invoice_items' && call.action === 'delete' ? 'locked' : null,
    });
    tables.invoices.push({ id: 'inv', clinic_id: 'root', status: 'pending', total_amount: 900 });
    tables.invoice_items.push(ownLine());
    const outcome = await generateVisitInvoice(
      client,
      request([item('tooth:a', 'Crown', 4000)], 'inv'),
    );
    expect(outcome).toEqual({ ok: false, error: 'Could not update invoice: locked' });
    expect(writes).toEqual([
      { table: 'invoices', action: 'update' },
      { table: 'invoice_items', action: 'delete' },
    ]);
    expect(tables.invoice_items).toEqual([ownLine()]);
  });

  it('a refused total leaves the lines as they were', async () => {
    const refusal = 'This total would leave less due than the 900 already paid.';
    const { client, tables, writes } = invoiceBackend({
      fail: (call) => (call.table === 'invoices' && call.action === 'update' ? refusal : null),
    });
    tables.invoices.push({ id: 'inv', clinic_id: 'root', status: 'paid', total_amount: 900 });
    tables.invoice_items.push(ownLine());
    const outcome = await generateVisitInvoice(
      client,
      request([item('tooth:a', 'Filling', 100)], 'inv'),
    );
    expect(outcome).toEqual({ ok: false, error: `Could not update invoice: ${refusal}` });
    expect(writes).toEqual([{ table: 'invoices', action: 'update' }]);
    expect(tables.invoice_items).toEqual([ownLine()]);
    expect(tables.invoices[0].total_amount).toBe(900);
  });

  it('failed line inserts give one message and no success', async () => {
    const { client, tables } = invoiceBackend({
      fail: (call, row) =>
        call.table === 'invoice_items' && row?.unit_price !== 900 ? 'rejected' : null,
    });
    const outcome = await generateVisitInvoice(
      client,
      request([
        item('tooth:a', 'Filling', 900),
        item('tooth:b', 'Crown', 4000),
        item('tooth:c', 'Inlay', 700),
      ]),
    );
    expect(outcome).toMatchObject({
      ok: true,
      lineError: 'Could not add 2 invoice lines: rejected',
    });
    expect(tables.invoice_items).toHaveLength(1);
  });

  it('an invoice deleted meanwhile gives the visit a new one', async () => {
    const { client, tables } = invoiceBackend();
    const outcome = await generateVisitInvoice(
      client,
      request([item('tooth:a', 'Filling', 900)], 'gone'),
    );
    expect(outcome).toMatchObject({ ok: true, created: true });
    expect(tables.invoices).toHaveLength(1);
  });
});

describe('VisitInvoiceRuns', () => {
  it('two quick changes make one invoice, rewritten once with the latest items', async () => {
    const { client, tables } = invoiceBackend();
    let items = [item('tooth:a', 'Filling', 900)];
    const done: boolean[] = [];
    const busy: boolean[] = [];
    const runs = new VisitInvoiceRuns({
      currentItems: () => items,
      write: (r) => generateVisitInvoice(client, { ...request(r.items, r.invoiceId) }),
      onBusy: (b) => busy.push(b),
      onDone: (outcome) => done.push(outcome.ok),
    });
    const first = runs.request(true);
    items = [...items, item('tooth:b', 'Crown', 4000)];
    void runs.request(true);
    items = [...items, item('tooth:c', 'Inlay', 700)];
    void runs.request(true);
    await first;
    expect(tables.invoices).toHaveLength(1);
    expect(tables.invoices[0].total_amount).toBe(5600);
    expect(lines(tables.invoice_items).map((l) => l[0])).toEqual([
      'Filling — #16 (UR 1st Molar)',
      'Crown — #16 (UR 1st Molar)',
      'Inlay — #16 (UR 1st Molar)',
    ]);
    expect(done).toEqual([true, true]);
    expect(busy).toEqual([true, false]);
    expect(runs.invoiceId).toBe('invoices-1');
  });

  it("a run waits for the read of the visit's invoice, and rewrites the one it finds", async () => {
    const { client, tables } = invoiceBackend();
    tables.invoices.push({ id: 'stored', clinic_id: 'root', status: 'pending', total_amount: 900 });
    let answer: (found: InvoiceIdAnswer) => void = () => undefined;
    const runs = new VisitInvoiceRuns({
      currentItems: () => [item('tooth:a', 'Filling', 900)],
      write: (r) => generateVisitInvoice(client, request(r.items, r.invoiceId)),
      onBusy: () => undefined,
      onDone: () => undefined,
    });
    void runs.readInvoiceId(() => new Promise((resolve) => (answer = resolve)));
    const run = runs.request(true);
    answer({ id: 'stored', error: null });
    await run;
    expect(tables.invoices.map((r) => r.id)).toEqual(['stored']);
    expect(runs.invoiceId).toBe('stored');
  });
});
