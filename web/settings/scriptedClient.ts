import type { BackendResult, Row } from '../foundation/backend/types';

export interface ScriptedCall {
  table: string;
  op: 'select' | 'insert' | 'update' | 'delete';
  row: Row | Row[] | null;
  filters: [string, unknown][];
}

/** A backend client double for tests: every call answers the next queued result, in order. */
export function scriptedClient(answers: BackendResult<unknown>[]) {
  const calls: ScriptedCall[] = [];
  const from = (table: string) => {
    const call: ScriptedCall = { table, op: 'select', row: null, filters: [] };
    calls.push(call);
    const chain = {
      select: () => chain,
      insert(row: Row | Row[]) {
        Object.assign(call, { op: 'insert', row });
        return chain;
      },
      update(row: Row) {
        Object.assign(call, { op: 'update', row });
        return chain;
      },
      delete() {
        call.op = 'delete';
        return chain;
      },
      eq(column: string, value: unknown) {
        call.filters.push([column, value]);
        return chain;
      },
      order: () => chain,
      limit: () => chain,
      single: () => chain,
      maybeSingle: () => chain,
      then(resolve: (value: BackendResult<unknown>) => unknown) {
        return Promise.resolve(answers.shift() ?? { data: null, error: null }).then(resolve);
      },
    };
    return chain;
  };
  return { client: { from } as never, calls };
}
