/**
 * A stand-in for `backendClient` in tests: table queries record what they asked for and
 * answer from the test's function; procedures and functions likewise.
 */
export interface RecordedQuery {
  table: string;
  action: 'select' | 'insert' | 'update' | 'delete' | 'upsert';
  columns: string | null;
  filters: [string, string, unknown][];
  values: unknown;
}

export type Answer = { data: unknown; error: { message: string } | null };

export interface FakeBackendOptions {
  user?: { id: string; email: string } | null;
  table?(query: RecordedQuery): Answer;
  rpc?(name: string, args: Record<string, unknown>): Answer;
  invoke?(name: string, body: unknown): Answer;
}

const NOTHING: Answer = { data: [], error: null };
const DEFAULT_USER = { id: 'user-1', email: 'owner@clinic.test' };

export function createFakeBackend(options: FakeBackendOptions = {}) {
  const queries: RecordedQuery[] = [];
  const rpcCalls: [string, Record<string, unknown>][] = [];
  const invocations: [string, unknown][] = [];
  const channels: { topic: string; callback: () => void; removed: boolean }[] = [];

  const from = (table: string) => {
    const query: RecordedQuery = {
      table,
      action: 'select',
      columns: null,
      filters: [],
      values: null,
    };
    queries.push(query);
    let single = false;
    const filter = (op: string) => (column: string, value: unknown) => {
      query.filters.push([op, column, value]);
      return builder;
    };
    const builder = {
      select(columns = '*') {
        if (query.action === 'select') query.columns = columns;
        return builder;
      },
      insert(values: unknown) {
        query.action = 'insert';
        query.values = values;
        return builder;
      },
      update(values: unknown) {
        query.action = 'update';
        query.values = values;
        return builder;
      },
      delete() {
        query.action = 'delete';
        return builder;
      },
      eq: filter('eq'),
      neq: filter('neq'),
      gte: filter('gte'),
      in: filter('in'),
      or(conditions: unknown) {
        query.filters.push(['or', '', conditions]);
        return builder;
      },
      order: () => builder,
      limit: () => builder,
      maybeSingle() {
        single = true;
        return builder;
      },
      single() {
        single = true;
        return builder;
      },
      then(resolve: (answer: Answer) => unknown, reject?: (reason: unknown) => unknown) {
        return Promise.resolve()
          .then(() => {
            const answer = options.table?.(query) ?? NOTHING;
            if (!single || answer.error) return answer;
            const rows = Array.isArray(answer.data) ? answer.data : [answer.data];
            return { data: rows[0] ?? null, error: null };
          })
          .then(resolve, reject);
      },
    };
    return builder;
  };

  const client = {
    from,
    rpc: async (name: string, args: Record<string, unknown> = {}) => {
      rpcCalls.push([name, args]);
      return options.rpc?.(name, args) ?? { data: null, error: null };
    },
    functions: {
      invoke: async (name: string, invokeOptions: { body?: unknown } = {}) => {
        invocations.push([name, invokeOptions.body]);
        return options.invoke?.(name, invokeOptions.body) ?? { data: null, error: null };
      },
    },
    auth: {
      getSession: async () => {
        const user = options.user === null ? null : (options.user ?? DEFAULT_USER);
        return { data: { session: user && { user, access_token: 'token-1' } }, error: null };
      },
      getUser: async () =>
        options.user === null
          ? { data: null, error: { message: 'Not signed in.' } }
          : {
              data: { user: options.user ?? DEFAULT_USER },
              error: null,
            },
      signOut: async () => ({ error: null }),
    },
    channel(topic: string) {
      const entry = { topic, callback: () => {}, removed: false };
      channels.push(entry);
      const channel = {
        on(_spec: unknown, callback: () => void) {
          entry.callback = callback;
          return channel;
        },
        subscribe: () => channel,
        entry,
      };
      return channel;
    },
    removeChannel(channel: { entry: { removed: boolean } }) {
      channel.entry.removed = true;
    },
    url: 'http://backend.test',
  };

  return { client, queries, rpcCalls, invocations, channels };
}
