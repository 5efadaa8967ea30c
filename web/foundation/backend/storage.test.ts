import { describe, expect, it } from 'vitest';
import { BucketClient } from './storage';
import { jsonResponse, recordingContext } from './testContext';

describe('storage buckets', () => {
  it('computes a public address without a call, each path segment encoded', () => {
    const { context, calls } = recordingContext();
    const bucket = new BucketClient(context, 'clinic-assets');
    expect(bucket.getPublicUrl('staff/1700000000000-my photo#1.png').data.publicUrl).toBe(
      'http://backend.test/storage/v1/object/public/clinic-assets/staff/1700000000000-my%20photo%231.png',
    );
    expect(calls).toHaveLength(0);
  });

  it('uploads with the content type, cache-control and overwrite choice', async () => {
    const { context, calls } = recordingContext([jsonResponse({ Key: 'x' })]);
    const file = new Blob(['png-bytes'], { type: 'image/png' });
    const result = await new BucketClient(context, 'avatars').upload('u1/a.png', file, {
      cacheControl: '3600',
      upsert: true,
    });
    expect(result).toEqual({ data: { path: 'u1/a.png' }, error: null });
    expect(calls[0].url).toBe('http://backend.test/storage/v1/object/avatars/u1/a.png');
    expect(calls[0].init).toMatchObject({
      method: 'POST',
      body: file,
      headers: { 'Content-Type': 'image/png', 'cache-control': '3600', 'x-upsert': 'true' },
    });
  });

  it('answers a refused upload as an error', async () => {
    const { context } = recordingContext([
      jsonResponse({ message: 'The file already exists.' }, 409),
    ]);
    const result = await new BucketClient(context, 'documents').upload('a.pdf', new Blob(['x']));
    expect(result.error).toMatchObject({ message: 'The file already exists.', status: 409 });
  });

  it('removes and lists through the protocol bodies', async () => {
    const { context, calls } = recordingContext([
      jsonResponse([]),
      jsonResponse([{ name: 'a.png' }]),
    ]);
    const bucket = new BucketClient(context, 'xrays');
    await bucket.remove(['p1/a.png']);
    const listed = await bucket.list('p1', { limit: 10 });
    expect(calls.map((c) => [c.init.method, c.url, JSON.parse(String(c.init.body))])).toEqual([
      ['DELETE', 'http://backend.test/storage/v1/object/xrays', { prefixes: ['p1/a.png'] }],
      [
        'POST',
        'http://backend.test/storage/v1/object/list/xrays',
        { prefix: 'p1', limit: 10, offset: 0 },
      ],
    ]);
    expect(listed.data).toEqual([{ name: 'a.png' }]);
  });

  it('reads a private file with the session token, and answers a refusal as an error', async () => {
    const { context, calls } = recordingContext([
      new Response('"Lab","Orders"', { status: 200, headers: { 'Content-Type': 'text/csv' } }),
      jsonResponse({ message: 'You do not have permission to do this.' }, 403),
    ]);
    const bucket = new BucketClient(context, 'reports');
    const file = await bucket.downloadText('c1/r 1.csv');
    expect(calls[0].url).toBe(
      'http://backend.test/storage/v1/object/authenticated/reports/c1/r%201.csv',
    );
    expect(calls[0].init).toMatchObject({
      method: 'GET',
      headers: { Authorization: 'Bearer token-1' },
    });
    expect(file.data?.type).toBe('text/csv');
    expect(await file.data?.text()).toBe('"Lab","Orders"');
    const refused = await bucket.downloadText('c1/r2.csv');
    expect(refused).toMatchObject({ data: null, error: { status: 403 } });
  });
});
