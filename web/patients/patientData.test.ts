import { describe, expect, it, vi } from 'vitest';
import { readClinicPatients } from './patientData';

vi.mock('../foundation/backend/backendClient', async () => {
  const { createBackendClient } = await import('../foundation/backend/createBackendClient');
  return {
    backendClient: createBackendClient({
      settings: { url: 'http://backend.test', anonKey: 'anon' },
      sessionStore: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
      fetch: async () => new Response('[]'),
    }),
  };
});

describe('readClinicPatients', () => {
  it('orders newest first and then by id, so rows made in one instant keep their places', () => {
    const url = new URL(readClinicPatients('root-1').buildRequest({}).url);
    expect(url.searchParams.get('clinic_id')).toBe('eq.root-1');
    expect(url.searchParams.get('order')).toBe('created_at.desc,id.asc');
  });
});
