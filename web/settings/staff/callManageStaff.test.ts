import { describe, expect, it, vi } from 'vitest';
import { callManageStaff, type ManageStaffDeps } from './callManageStaff';

function deps(
  answer: () => Promise<Response>,
): ManageStaffDeps & { fetch: ReturnType<typeof vi.fn> } {
  return {
    baseUrl: 'https://api.clinic.test',
    accessToken: async () => 'tok-1',
    fetch: vi.fn(answer),
  };
}

const json = (status: number, body: unknown) =>
  Promise.resolve(
    new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } }),
  );

describe('callManageStaff', () => {
  it.each([
    ['a 2xx with JSON', () => json(200, { staff_id: 'x' }), null],
    ['a 2xx without JSON', () => Promise.resolve(new Response('OK', { status: 201 })), null],
    [
      'error and detail',
      () => json(403, { error: 'You can only give access you have yourself', detail: 'finance' }),
      'You can only give access you have yourself: finance',
    ],
    ['error alone', () => json(409, { error: 'Already registered' }), 'Already registered'],
    [
      'a failure that is not JSON',
      () => Promise.resolve(new Response('<html>bad gateway', { status: 502 })),
      'Failed to add',
    ],
    [
      'a network failure',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Failed to fetch',
    ],
  ])('%s', async (_, answer, error) => {
    expect(await callManageStaff({ action: 'x' }, 'Failed to add', deps(answer))).toEqual({
      error,
    });
  });

  it('posts the body as JSON with the bearer token', async () => {
    const d = deps(() => json(200, {}));
    await callManageStaff({ action: 'update-staff', staff_id: 's1' }, 'Failed', d);
    expect(d.fetch).toHaveBeenCalledWith('https://api.clinic.test/functions/v1/manage-staff', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer tok-1' },
      body: JSON.stringify({ action: 'update-staff', staff_id: 's1' }),
    });
  });
});
