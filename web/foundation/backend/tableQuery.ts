import {
  encodeFilter,
  encodeOrGroup,
  type FilterCondition,
  type FilterOperator,
  type FilterScalar,
} from './filterEncoding';
import { errorFromAnswer, isSuccess, send, type HttpRequest } from './http';
import { authHeaders, type RequestContext } from './requestContext';
import type { BackendError, BackendResult, Row } from './types';

export interface TableResult<T> extends BackendResult<T> {
  /** The exact row count, when asked for with `count: 'exact'`. */
  count: number | null;
  status: number | null;
}

type Action = 'select' | 'insert' | 'upsert' | 'update' | 'delete';
type Shape = 'many' | 'maybeOne' | 'one';

export interface SelectOptions {
  count?: 'exact';
  /** Only the count, no rows (a HEAD request). */
  head?: boolean;
}

export interface OrderOptions {
  ascending?: boolean;
  nullsFirst?: boolean;
}

export interface UpsertOptions {
  /** The unique columns that decide whether a row exists, e.g. "staff_id,module". */
  onConflict: string;
}

/** One condition of an `or` group. */
export interface OrCondition {
  column: string;
  operator: Exclude<FilterOperator, 'in'> | 'in';
  value: FilterScalar | readonly FilterScalar[];
  negate?: boolean;
}

/**
 * A query over one table, built by chaining and run when awaited. Awaiting answers
 * `{ data, error, count, status }` and never throws for a backend failure.
 */
export class TableQuery<R = Row, D = R[]> implements PromiseLike<TableResult<D>> {
  private action: Action = 'select';
  private columns: string | null = null;
  private wantsRows = false;
  private countExact = false;
  private headOnly = false;
  private payload: unknown = undefined;
  private conflictColumns: string | null = null;
  private readonly filters: [string, string][] = [];
  private readonly orderings: string[] = [];
  private rowLimit: number | null = null;
  private shape: Shape = 'many';
  private signal: AbortSignal | undefined = undefined;

  constructor(
    private readonly context: RequestContext,
    private readonly table: string,
  ) {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(table)) throw new TypeError(`"${table}" is not a table.`);
  }

  /** Reads rows, or after a write asks for the written rows back with these columns. */
  select(columns = '*', options: SelectOptions = {}): this {
    this.columns = columns.replace(/\s+/g, '');
    this.wantsRows = true;
    this.countExact = options.count === 'exact';
    this.headOnly = options.head === true;
    return this;
  }

  insert(values: Partial<R> | Partial<R>[]): this {
    return this.write('insert', values);
  }

  upsert(values: Partial<R> | Partial<R>[], options: UpsertOptions): this {
    this.conflictColumns = options.onConflict.replace(/\s+/g, '');
    return this.write('upsert', values);
  }

  update(values: Partial<R>): this {
    return this.write('update', values);
  }

  delete(): this {
    this.action = 'delete';
    return this;
  }

  eq(column: string, value: FilterScalar): this {
    return this.where(column, 'eq', value);
  }
  neq(column: string, value: FilterScalar): this {
    return this.where(column, 'neq', value);
  }
  gt(column: string, value: FilterScalar): this {
    return this.where(column, 'gt', value);
  }
  gte(column: string, value: FilterScalar): this {
    return this.where(column, 'gte', value);
  }
  lt(column: string, value: FilterScalar): this {
    return this.where(column, 'lt', value);
  }
  lte(column: string, value: FilterScalar): this {
    return this.where(column, 'lte', value);
  }
  /** `*` is the wildcard. */
  like(column: string, pattern: string): this {
    return this.where(column, 'like', pattern);
  }
  /** Case-insensitive; `*` is the wildcard. */
  ilike(column: string, pattern: string): this {
    return this.where(column, 'ilike', pattern);
  }
  in(column: string, values: readonly FilterScalar[]): this {
    return this.where(column, 'in', values);
  }
  is(column: string, value: null | boolean): this {
    return this.where(column, 'is', value);
  }
  not(
    column: string,
    operator: FilterOperator,
    value: FilterScalar | readonly FilterScalar[],
  ): this {
    this.filters.push(encodeFilter({ column, operator, value, negate: true }));
    return this;
  }

  /** Rows for which at least one of the conditions holds. */
  or(conditions: readonly OrCondition[]): this {
    this.filters.push(['or', encodeOrGroup(conditions)]);
    return this;
  }

  order(column: string, options: OrderOptions = {}): this {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(column)) {
      throw new TypeError(`"${column}" is not a column name.`);
    }
    let term = `${column}.${options.ascending === false ? 'desc' : 'asc'}`;
    if (options.nullsFirst !== undefined) {
      term += options.nullsFirst ? '.nullsfirst' : '.nullslast';
    }
    this.orderings.push(term);
    return this;
  }

  limit(count: number): this {
    if (!Number.isInteger(count) || count < 0) throw new TypeError('A limit is a whole number.');
    this.rowLimit = count;
    return this;
  }

  /**
   * Lets the caller cancel the request, as when a newer read overtakes it; a cancelled
   * query answers the error `aborted`.
   */
  abortSignal(signal: AbortSignal): this {
    this.signal = signal;
    return this;
  }

  /** At most one row: none answers null, several answer an error. */
  maybeSingle(): TableQuery<R, R | null> {
    this.shape = 'maybeOne';
    return this as unknown as TableQuery<R, R | null>;
  }

  /** Exactly one row; anything else answers an error. */
  single(): TableQuery<R, R> {
    this.shape = 'one';
    return this as unknown as TableQuery<R, R>;
  }

  then<A = TableResult<D>, B = never>(
    onFulfilled?: ((value: TableResult<D>) => A | PromiseLike<A>) | null,
    onRejected?: ((reason: unknown) => B | PromiseLike<B>) | null,
  ): PromiseLike<A | B> {
    return this.run().then(onFulfilled, onRejected);
  }

  /** The request this query makes (also used by the tests). */
  buildRequest(headers: Record<string, string>): HttpRequest {
    const params = new URLSearchParams();
    if (this.action === 'upsert' && this.conflictColumns) {
      params.append('on_conflict', this.conflictColumns);
    }
    if (this.wantsRows && this.columns !== null) params.append('select', this.columns);
    for (const [key, value] of this.filters) params.append(key, value);
    if (this.orderings.length) params.append('order', this.orderings.join(','));
    // One-row reads ask for two rows to tell "one" from "several", within the caller's limit.
    const limit =
      this.shape === 'many' || this.action !== 'select'
        ? this.rowLimit
        : Math.min(this.rowLimit ?? 2, 2);
    if (limit !== null) params.append('limit', String(limit));

    const prefer: string[] = [];
    if (this.action !== 'select') {
      prefer.push(this.wantsRows ? 'return=representation' : 'return=minimal');
    }
    if (this.action === 'upsert') prefer.push('resolution=merge-duplicates');
    if (this.countExact) prefer.push('count=exact');

    const query = params.toString();
    const request: HttpRequest = {
      method: METHODS[this.action],
      url: `${this.context.baseUrl}/rest/v1/${this.table}${query ? `?${query}` : ''}`,
      headers: { ...headers, ...(prefer.length ? { Prefer: prefer.join(',') } : {}) },
    };
    if (this.action === 'select' && this.headOnly) request.method = 'HEAD';
    if (this.payload !== undefined) request.json = this.payload;
    if (this.signal) request.signal = this.signal;
    return request;
  }

  private write(action: Action, values: unknown): this {
    this.action = action;
    this.payload = values;
    return this;
  }

  private where(column: string, operator: FilterOperator, value: FilterCondition['value']): this {
    this.filters.push(encodeFilter({ column, operator, value }));
    return this;
  }

  private async run(): Promise<TableResult<D>> {
    const outcome = await send(
      this.context.fetch,
      this.buildRequest(await authHeaders(this.context)),
    );
    if (outcome.error) {
      const error = this.signal?.aborted ? ABORTED : outcome.error;
      return { data: null, error, count: null, status: null };
    }
    const { answer } = outcome;
    if (!isSuccess(answer)) {
      return { data: null, error: errorFromAnswer(answer), count: null, status: answer.status };
    }
    const count = this.countExact ? readCount(answer.headers.get('Content-Range')) : null;
    const rows = Array.isArray(answer.body) ? (answer.body as R[]) : null;
    const expectsRows = this.action === 'select' ? !this.headOnly : this.wantsRows;
    if (expectsRows && rows === null) {
      return {
        data: null,
        error: { message: 'The server answered something other than rows.', status: answer.status },
        count,
        status: answer.status,
      };
    }
    const shaped = shapeRows(rows, this.shape, expectsRows);
    return { data: shaped.data as D | null, error: shaped.error, count, status: answer.status };
  }
}

export const ABORTED: BackendError = { code: 'aborted', message: 'The request was cancelled.' };

const METHODS: Record<Action, HttpRequest['method']> = {
  select: 'GET',
  insert: 'POST',
  upsert: 'POST',
  update: 'PATCH',
  delete: 'DELETE',
};

function shapeRows<R>(
  rows: R[] | null,
  shape: Shape,
  expectsRows: boolean,
): { data: R[] | R | null; error: BackendError | null } {
  if (!expectsRows || rows === null) return { data: null, error: null };
  if (shape === 'many') return { data: rows, error: null };
  if (rows.length === 1) return { data: rows[0], error: null };
  if (rows.length === 0 && shape === 'maybeOne') return { data: null, error: null };
  return {
    data: null,
    error: {
      code: 'not_single',
      message:
        rows.length === 0
          ? 'No row was found.'
          : 'More than one row was found where one was expected.',
    },
  };
}

/** Reads the total of a `Content-Range: 0-9/42` or `*\/42` header. */
export function readCount(header: string | null): number | null {
  const match = header ? /\/(\d+)\s*$/.exec(header) : null;
  return match ? Number(match[1]) : null;
}
