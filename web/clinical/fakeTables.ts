/**
 * A stand-in for `backendClient.from` in the clinical component tests: every query records
 * its table, action, values and filters, and answers from the test's function.
 */
export interface TableCall {
  table: string;
  action: 'select' | 'insert' | 'update' | 'delete';
  values: unknown;
  filters: [string, string, unknown][];
  limit: number | null;
}

export type TableAnswer = { data: unknown; error: { message: string } | null };
type Answer = (call: TableCall) => TableAnswer | Promise<TableAnswer>;

export function createFakeTables() {
  const calls: TableCall[] = [];
  let answer: Answer = () => ({ data: [], error: null });

  const from = (table: string) => {
    const call: TableCall = { table, action: 'select', values: null, filters: [], limit: null };
    calls.push(call);
    let one = false;
    const filter = (op: string) => (column: string, value: unknown) => {
      call.filters.push([op, column, value]);
      return builder;
    };
    const write = (action: TableCall['action']) => (values?: unknown) => {
      call.action = action;
      call.values = values ?? null;
      return builder;
    };
    const builder = {
      select: () => builder,
      insert: write('insert'),
      update: write('update'),
      delete: write('delete'),
      eq: filter('eq'),
      is: filter('is'),
      ilike: filter('ilike'),
      or(conditions: unknown) {
        call.filters.push(['or', '', conditions]);
        return builder;
      },
      order: () => builder,
      limit(count: number) {
        call.limit = count;
        return builder;
      },
      single() {
        one = true;
        return builder;
      },
      maybeSingle() {
        one = true;
        return builder;
      },
      then(resolve: (answer: TableAnswer) => unknown) {
        return Promise.resolve(answer(call)).then((result) => {
          if (!one || result.error) return resolve(result);
          const rows = Array.isArray(result.data) ? result.data : [result.data];
          return resolve({ data: rows[0] ?? null, error: null });
        });
      },
    };
    return builder;
  };

  return {
    client: { from },
    calls,
    answer(next: Answer) {
      answer = next;
    },
    reset() {
      calls.length = 0;
      answer = () => ({ data: [], error: null });
    },
  };
}

export const sharedTables = createFakeTables();
