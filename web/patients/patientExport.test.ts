import { beforeEach, describe, expect, it, vi } from 'vitest';
import { buildCsv } from '../foundation/csv/csvText';
import { patientExportRows } from './patientCsv';
import { exportPatientsText } from './patientExport';
import { listServer, storedPatient, type ListWorld } from './patientListReference';

const backend = vi.hoisted(() => ({ rpc: vi.fn() }));
vi.mock('../foundation/backend/backendClient', () => ({ backendClient: backend }));

// Three pages of the server's largest, the last one short; some made in one instant.
const world: ListWorld = {
  patients: Array.from({ length: 1100 }, (_, i) =>
    storedPatient({
      id: `p${String(i).padStart(5, '0')}`,
      name: i % 7 ? `Patient ${i}` : `=Formula, "quoted" ${i}`,
      phone: String(9000000000 + i),
      gender: i % 2 ? 'female' : null,
      created_at: new Date(Date.UTC(2026, 0, 1) - Math.floor(i / 2) * 60_000).toISOString(),
    }),
  ),
  appointments: [],
};

beforeEach(() => {
  backend.rpc.mockReset();
});

describe('exportPatientsText', () => {
  it('writes every patient, page after page, as the whole list numbers them', async () => {
    backend.rpc.mockImplementation(listServer(world));
    const progress: number[] = [];
    const { data, error } = await exportPatientsText('2026-01-01', (n) => progress.push(n));
    expect(error).toBeNull();
    expect(data!.join('')).toBe(buildCsv(patientExportRows(world.patients)));
    expect(progress).toEqual([500, 1000, 1100]);
    // Each page after the first starts after the last row written and numbers on from its place.
    const starts = backend.rpc.mock.calls.map(([, args]) => [args.p_after_id, args.p_after_place]);
    expect(starts).toEqual([
      [undefined, undefined],
      ['p00499', 500],
      ['p00999', 1000],
    ]);
  });

  it('fails whole when a page fails: a file is never cut short', async () => {
    backend.rpc.mockImplementation(listServer(world, (_, args) => 'p_after_id' in args));
    const { data, error } = await exportPatientsText('2026-01-01', () => {});
    expect(data).toBeNull();
    expect(error?.message).toBe('server down');
  });
});
