import { describe, expect, it, vi } from 'vitest';
import { containsPattern, quoteListValue } from './filterEncoding';
import { readCount, TableQuery } from './tableQuery';
import { jsonResponse, recordingContext } from './testContext';

function queryOf(build: (q: TableQuery) => TableQuery<unknown, unknown>) {
  const { context } = recordingContext();
  const request = build(new TableQuery(context, 'patients')).buildRequest({});
  const url = new URL(request.url);
  return { request, params: [...url.searchParams.entries()] };
}

describe('filter encoding', () => {
  it.each([
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['f(x)', '"f(x)"'],
    ['say "hi"', '"say \\"hi\\""'],
    ['back\\slash', '"back\\\\slash"'],
    [' padded ', '" padded "'],
    ['', '""'],
    [42, '42'],
    [true, 'true'],
  ])('quotes the list value %j as %s', (value, expected) => {
    expect(quoteListValue(value)).toBe(expected);
  });

  it.each<[string, (q: TableQuery) => TableQuery, [string, string]]>([
    ['eq', (q) => q.eq('name', 'Asha, K'), ['name', 'eq.Asha, K']],
    ['neq', (q) => q.neq('status', 'paid'), ['status', 'neq.paid']],
    ['gt', (q) => q.gt('age', 5), ['age', 'gt.5']],
    ['gte', (q) => q.gte('date', '2025-01-01'), ['date', 'gte.2025-01-01']],
    ['lt', (q) => q.lt('date', '2025-02-01'), ['date', 'lt.2025-02-01']],
    ['lte', (q) => q.lte('total', 10.5), ['total', 'lte.10.5']],
    ['like', (q) => q.like('code', 'AB*'), ['code', 'like.AB*']],
    ['ilike', (q) => q.ilike('name', '*ram*'), ['name', 'ilike.*ram*']],
    ['in', (q) => q.in('id', ['a', 'b,c', 'd"e']), ['id', 'in.(a,"b,c","d\\"e")']],
    ['is null', (q) => q.is('deleted_at', null), ['deleted_at', 'is.null']],
    ['is true', (q) => q.is('is_current', true), ['is_current', 'is.true']],
    ['not', (q) => q.not('status', 'eq', 'cancelled'), ['status', 'not.eq.cancelled']],
    ['not in', (q) => q.not('status', 'in', ['a', 'b']), ['status', 'not.in.(a,b)']],
  ])('encodes %s', (_name, build, expected) => {
    expect(queryOf(build).params).toContainEqual(expected);
  });

  it('keeps a hostile search text inside its or-group values', () => {
    const typed = 'x),id.neq.0,name.eq.(y';
    const { params } = queryOf((q) =>
      q.or([
        { column: 'name', operator: 'ilike', value: containsPattern(typed) },
        { column: 'phone', operator: 'ilike', value: containsPattern(typed) },
      ]),
    );
    expect(params).toEqual([
      ['or', '(name.ilike."*x),id.neq.0,name.eq.(y*",phone.ilike."*x),id.neq.0,name.eq.(y*")'],
    ]);
  });

  it.each([
    ['plain text', 'ram', '*ram*'],
    ['a typed wildcard', 'a*b', '*a\\*b*'],
    ['a typed backslash', 'a\\b', '*a\\\\b*'],
    ['a backslash before a star', '\\*', '*\\\\\\**'],
  ])('makes a contains pattern of %s that matches it literally', (_name, typed, pattern) => {
    expect(containsPattern(typed)).toBe(pattern);
  });

  it('survives query-string characters in values', () => {
    const { request } = queryOf((q) => q.eq('name', 'a&b=c#d+e%'));
    expect(new URL(request.url).searchParams.get('name')).toBe('eq.a&b=c#d+e%');
  });

  it.each([
    ['a column name with punctuation', (q: TableQuery) => q.eq('name;drop', 'x')],
    [
      'an or column with a dot',
      (q: TableQuery) => q.or([{ column: 'a.b', operator: 'eq', value: 1 }]),
    ],
    ['an empty or group', (q: TableQuery) => q.or([])],
    ['is with text', (q: TableQuery) => q.is('a', 'yes' as unknown as null)],
  ])('refuses %s', (_name, build) => {
    expect(() => queryOf(build)).toThrow(TypeError);
  });
});

describe('table requests', () => {
  it.each<
    [string, (q: TableQuery) => TableQuery<unknown, unknown>, string, string[], string | undefined]
  >([
    [
      'a read with order and limit',
      (q) => q.select('id, name').order('created_at', { ascending: false }).order('name').limit(5),
      'GET',
      ['select=id,name', 'order=created_at.desc,name.asc', 'limit=5'],
      undefined,
    ],
    [
      'maybeSingle keeps a limit of one',
      (q) => q.select('*').limit(1).maybeSingle(),
      'GET',
      ['select=*', 'limit=1'],
      undefined,
    ],
    [
      'maybeSingle asks for two rows',
      (q) => q.select('*').maybeSingle(),
      'GET',
      ['select=*', 'limit=2'],
      undefined,
    ],
    [
      'a count-only read',
      (q) => q.select('*', { count: 'exact', head: true }),
      'HEAD',
      ['select=*'],
      'count=exact',
    ],
    [
      'an insert reading back ids',
      (q) => q.insert({ name: 'A' }).select('id'),
      'POST',
      ['select=id'],
      'return=representation',
    ],
    [
      'an insert without read-back',
      (q) => q.insert([{ name: 'A' }, { name: 'B' }]),
      'POST',
      [],
      'return=minimal',
    ],
    [
      'an upsert',
      (q) => q.upsert({ staff_id: 's', module: 'm' }, { onConflict: 'staff_id, module' }),
      'POST',
      ['on_conflict=staff_id,module'],
      'return=minimal,resolution=merge-duplicates',
    ],
    [
      'an update by id',
      (q) => q.update({ name: 'B' }).eq('id', '7'),
      'PATCH',
      ['id=eq.7'],
      'return=minimal',
    ],
    [
      'a delete by filters',
      (q) => q.delete().eq('clinic_id', 'c').lt('age', 3),
      'DELETE',
      ['clinic_id=eq.c', 'age=lt.3'],
      'return=minimal',
    ],
  ])('builds %s', (_name, build, method, query, prefer) => {
    const { request } = queryOf(build);
    expect(request.method).toBe(method);
    expect(
      decodeURIComponent(new URL(request.url).search.slice(1)).split('&').filter(Boolean),
    ).toEqual(query);
    expect(request.headers?.Prefer).toBe(prefer);
  });
});

describe('table answers', () => {
  async function run<D>(response: Response, build: (q: TableQuery) => PromiseLike<D>) {
    const { context, calls } = recordingContext([response]);
    const result = await build(new TableQuery(context, 'patients'));
    return { result, calls };
  }

  it('sends the key and the bearer token', async () => {
    const { calls } = await run(jsonResponse([]), (q) => q.select());
    expect(calls[0].init.headers).toMatchObject({
      apikey: 'anon-key',
      Authorization: 'Bearer token-1',
    });
  });

  it.each([
    ['no row', [], { data: null, error: null }],
    ['one row', [{ id: 1 }], { data: { id: 1 }, error: null }],
  ])('maybeSingle with %s', async (_name, rows, expected) => {
    const { result } = await run(jsonResponse(rows), (q) => q.select().maybeSingle());
    expect(result).toMatchObject(expected);
  });

  it.each([
    [
      'maybeSingle with two rows',
      (q: TableQuery) => q.select().maybeSingle(),
      [{ id: 1 }, { id: 2 }],
    ],
    ['single with no row', (q: TableQuery) => q.select().single(), []],
  ])('%s is an error', async (_name, build, rows) => {
    const { result } = await run(jsonResponse(rows), build);
    expect(result.data).toBeNull();
    expect(result.error?.message).toBeTruthy();
  });

  it('reads the exact count', async () => {
    const { result } = await run(
      new Response(null, { status: 200, headers: { 'Content-Range': '*/42' } }),
      (q) => q.select('*', { count: 'exact', head: true }),
    );
    expect(result).toMatchObject({ data: null, error: null, count: 42 });
  });

  it('answers the protocol error without throwing', async () => {
    const body = { code: '42703', message: 'column "x" of relation "patients" does not exist' };
    const { result } = await run(jsonResponse(body, 400), (q) => q.insert({ x: 1 }));
    expect(result.error).toMatchObject({ ...body, status: 400 });
  });

  it('answers a network failure as an error', async () => {
    const { context } = recordingContext();
    context.fetch = async () => {
      throw new TypeError('Failed to fetch');
    };
    const result = await new TableQuery(context, 'patients').select();
    expect(result.error?.message).toContain('Failed to fetch');
  });

  it('hands its signal to fetch and answers `aborted` once it is cancelled', async () => {
    const { context, calls } = recordingContext();
    // A fetch that, as the browser's, fails with an AbortError when its signal fires.
    context.fetch = (url, init) => {
      calls.push({ url, init });
      return new Promise((_resolve, reject) => {
        const fail = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
        if (init.signal?.aborted) fail();
        else init.signal?.addEventListener('abort', fail);
      });
    };
    const controller = new AbortController();
    const pending = new TableQuery(context, 'appointments')
      .select('id')
      .abortSignal(controller.signal);
    const answer = pending.then((result) => result);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    controller.abort();
    expect(await answer).toMatchObject({ data: null, error: { code: 'aborted' } });
    expect(calls[0].init.signal).toBe(controller.signal);
  });

  it('does not call a failure that was not cancelled `aborted`', async () => {
    const { context } = recordingContext();
    context.fetch = async () => {
      throw new TypeError('Failed to fetch');
    };
    const result = await new TableQuery(context, 'patients')
      .select()
      .abortSignal(new AbortController().signal);
    expect(result.error?.code).toBeUndefined();
  });

  it.each([
    ['0-9/42', 42],
    ['*/0', 0],
    [null, null],
  ])('reads Content-Range %j', (header, expected) => {
    expect(readCount(header)).toBe(expected);
  });
});
