import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { forgetSession } from '../auth/session';
import { createFakeBackend } from '../layout/fakeBackendClient';
import { AddBranchDialog } from './AddBranchDialog';
import { createBranchUnder, readBranches } from './branchOperations';
import { buildBranchList } from './branchList';
import { readClinicScope } from './readClinicScope';

const backend = vi.hoisted(() => ({
  current: null as unknown as ReturnType<typeof createFakeBackend>,
}));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.current.client;
  },
}));

beforeEach(() => {
  // Each case is a page load of its own.
  forgetSession();
  backend.current = createFakeBackend();
});

describe('buildBranchList', () => {
  it('puts the root first and names each clinic by its settings, its name or "Clinic"', () => {
    const list = buildBranchList(
      [
        { id: 'b1', name: 'zeta', parent_clinic_id: 'root' },
        { id: 'root', name: 'Zoo Dental', parent_clinic_id: null },
        { id: 'b2', name: 'Alpha', parent_clinic_id: 'root' },
        { id: 'b3', name: null, parent_clinic_id: 'root' },
      ],
      [
        { clinic_id: 'b1', clinic_name: 'beta', logo_url: null, address: '1 Road' },
        { clinic_id: 'b2', clinic_name: '', logo_url: 'logo.png', address: '' },
      ],
      'b2',
    );
    expect(list.map((b) => [b.name, b.isRoot, b.isCurrent])).toEqual([
      ['Zoo Dental', true, false],
      ['Alpha', false, true],
      ['beta', false, false],
      ['Clinic', false, false],
    ]);
    expect(list[1]).toMatchObject({ address: null, logoUrl: 'logo.png' });
    expect(list[2]).toMatchObject({ address: '1 Road', logoUrl: null });
  });
});

describe('readBranches', () => {
  it.each([
    [
      'names each clinic by the settings embedded in the one read',
      {
        data: [
          {
            id: 'root',
            name: 'Zoo',
            parent_clinic_id: null,
            clinic_settings: [
              {
                clinic_id: 'root',
                clinic_name: 'Zoo Dental',
                logo_url: 'z.png',
                address: '1 Road',
              },
            ],
          },
          // A clinic without a settings row, or one whose embed came back in a shape never
          // written, keeps its own name.
          { id: 'b1', name: 'Annexe', parent_clinic_id: 'root', clinic_settings: [] },
          { id: 'b2', name: 'Beach', parent_clinic_id: 'root', clinic_settings: null },
        ],
        error: null,
      },
      {
        branches: [
          ['Zoo Dental', 'z.png', false],
          ['Annexe', null, true],
          ['Beach', null, false],
        ],
        error: null,
      },
    ],
    [
      'says why the clinics could not be read',
      { data: null, error: { message: 'database is locked' } },
      { branches: null, error: 'database is locked' },
    ],
  ])('%s', async (_case, answer, expected) => {
    backend.current = createFakeBackend({ table: () => answer });
    const read = await readBranches('root', 'b1');
    expect({
      branches: read.branches?.map((b) => [b.name, b.logoUrl, b.isCurrent]) ?? null,
      error: read.error,
    }).toEqual(expected);
    expect(backend.current.queries.map((q) => [q.table, q.columns])).toEqual([
      [
        'clinics',
        'id, name, parent_clinic_id, clinic_settings(clinic_id, clinic_name, logo_url, address)',
      ],
    ]);
  });
});

describe('readClinicScope', () => {
  it.each([
    ['a root clinic', null, { clinicId: 'c1', rootClinicId: 'c1' }],
    ['a branch', 'root-1', { clinicId: 'c1', rootClinicId: 'root-1' }],
  ])('gives %s its root', async (_case, parent, scope) => {
    backend.current = createFakeBackend({
      table: (q) =>
        q.table === 'clinic_members'
          ? { data: [{ clinic_id: 'c1', clinics: { parent_clinic_id: parent } }], error: null }
          : { data: [], error: null },
    });
    expect(await readClinicScope()).toEqual(scope);
  });

  it.each([
    ['the current membership cannot be read', { data: null, error: { message: 'down' } }],
    ['the user has no current membership', { data: [], error: null }],
  ])('gives no clinic when %s, never a guessed one', async (_case, answer) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.current = createFakeBackend({
      table: (q) => (q.table === 'clinic_members' ? answer : { data: [], error: null }),
    });
    expect(await readClinicScope()).toEqual({ clinicId: null, rootClinicId: null });
  });
});

describe('createBranchUnder', () => {
  it('writes the clinic, a membership that is not current, settings and the owner row', async () => {
    backend.current = createFakeBackend({
      user: { id: 'user-1', email: 'owner@clinic.test' },
      table: () => ({ data: [], error: null }),
    });
    const outcome = await createBranchUnder(
      { clinicId: 'root-1', rootClinicId: 'root-1' },
      { name: 'Indiranagar', address: '', phone: '9876543210' },
    );
    expect(outcome).toEqual({ error: null });
    const writes = backend.current.queries.filter((q) => q.action === 'insert');
    expect(writes.map((q) => q.table)).toEqual([
      'clinics',
      'clinic_members',
      'clinic_settings',
      'staff',
    ]);
    const [clinic, membership, settings, staff] = writes.map(
      (q) => q.values as Record<string, unknown>,
    );
    expect(clinic).toMatchObject({ name: 'Indiranagar', parent_clinic_id: 'root-1' });
    expect(membership).toEqual({
      clinic_id: clinic.id,
      user_id: 'user-1',
      role: 'admin',
      is_current: false,
    });
    expect(settings).toMatchObject({ clinic_id: clinic.id, address: null, phone: '9876543210' });
    expect(staff).toEqual({
      user_id: 'user-1',
      clinic_id: clinic.id,
      role: 'admin',
      name: 'Admin',
      phone: '9876543210',
      email: 'owner@clinic.test',
    });
  });

  it('stops at the first failed write with its message', async () => {
    backend.current = createFakeBackend({
      table: (q) =>
        q.table === 'clinic_members' && q.action === 'insert'
          ? { data: null, error: { message: 'Permission denied.' } }
          : { data: [], error: null },
    });
    const outcome = await createBranchUnder(
      { clinicId: 'root-1', rootClinicId: 'root-1' },
      { name: 'X', address: '', phone: '' },
    );
    expect(outcome).toEqual({ error: 'Permission denied.' });
    expect(backend.current.queries.some((q) => q.table === 'staff' && q.action === 'insert')).toBe(
      false,
    );
  });

  it('needs a clinic', async () => {
    expect(
      await createBranchUnder(
        { clinicId: null, rootClinicId: null },
        { name: 'X', address: '', phone: '' },
      ),
    ).toEqual({ error: 'No clinic found.' });
  });
});

describe('AddBranchDialog', () => {
  it('sends the trimmed fields, shows an error and keeps them, then clears them on success', async () => {
    const user = userEvent.setup({ delay: null });
    const onCreate = vi
      .fn()
      .mockResolvedValueOnce({ error: 'Permission denied.' })
      .mockResolvedValueOnce({ error: null });
    const onClose = vi.fn();
    const { rerender } = render(<AddBranchDialog open onClose={onClose} onCreate={onCreate} />);
    await user.type(screen.getByLabelText('Branch name'), '  Indiranagar ');
    await user.type(screen.getByLabelText('Address'), ' 12 Main Road ');
    await user.click(screen.getByRole('button', { name: 'Create branch' }));
    expect(await screen.findByText('Permission denied.')).toBeVisible();
    expect(onCreate).toHaveBeenCalledWith({
      name: 'Indiranagar',
      address: '12 Main Road',
      phone: '',
    });
    expect(screen.getByLabelText('Branch name')).toHaveValue('  Indiranagar ');

    await user.click(screen.getByRole('button', { name: 'Create branch' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    rerender(<AddBranchDialog open onClose={onClose} onCreate={onCreate} />);
    expect(screen.getByLabelText('Branch name')).toHaveValue('');
  });

  it('does nothing for a blank name', async () => {
    const user = userEvent.setup({ delay: null });
    const onCreate = vi.fn();
    render(<AddBranchDialog open onClose={() => {}} onCreate={onCreate} />);
    await user.type(screen.getByLabelText('Branch name'), '   ');
    await user.click(screen.getByRole('button', { name: 'Create branch' }));
    expect(onCreate).not.toHaveBeenCalled();
  });
});
