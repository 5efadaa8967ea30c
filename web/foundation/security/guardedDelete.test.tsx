import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeBackend } from '../layout/fakeBackendClient';
import { GuardedDeleteDialog } from './GuardedDeleteDialog';
import { MasterPasswordLockScreen } from './MasterPasswordLockScreen';
import { useClinicSettingsRead, type ClinicSettingsRead } from './useClinicSettingsRead';
import {
  fetchClinicSettings,
  hasMasterPassword,
  keepSixDigits,
  maskPhone,
  type ClinicSettingsRow,
} from './masterPassword';

const backend = vi.hoisted(() => ({
  current: null as unknown as ReturnType<typeof createFakeBackend>,
}));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.current.client;
  },
}));

const MASTER = '482915';
const guardedRow: ClinicSettingsRow = {
  id: 'settings-1',
  clinic_id: 'clinic-1',
  master_password_set: true,
  master_password_hash: 'set',
};

beforeEach(() => {
  backend.current = createFakeBackend({
    rpc: (name, args) =>
      name === 'verify_master_password'
        ? { data: args.p_password === MASTER, error: null }
        : { data: null, error: { message: 'unknown' } },
  });
});

describe('whether a clinic has a master password', () => {
  it.each([
    [{ master_password_set: true, master_password_hash: 'set' }, true],
    [{ master_password_set: true, master_password_hash: '' }, false],
    [{ master_password_set: true, master_password_hash: null }, false],
    [{ master_password_set: false, master_password_hash: 'set' }, false],
  ])('%j gives %s', (columns, expected) => {
    expect(hasMasterPassword({ id: 's', clinic_id: 'c', ...columns })).toBe(expected);
  });

  it('is false without a row', () => {
    expect(hasMasterPassword(null)).toBe(false);
  });
});

describe('six-digit fields and masked phones', () => {
  it.each([
    ['12-34 56', '123456'],
    ['1234567890', '123456'],
    ['abc', ''],
  ])('keeps %j as %j', (typed, kept) => {
    expect(keepSixDigits(typed)).toBe(kept);
  });

  it.each([
    ['919876543210', '••••••••3210'],
    ['', 'your number'],
    [null, 'your number'],
  ])('masks %j as %j', (phone, shown) => {
    expect(maskPhone(phone)).toBe(shown);
  });
});

describe('fetchClinicSettings', () => {
  it('tells a failed read apart from a clinic without a row', async () => {
    backend.current = createFakeBackend({
      table: () => ({ data: null, error: { message: 'down' } }),
    });
    expect(await fetchClinicSettings()).toEqual({ data: null, error: { message: 'down' } });
    backend.current = createFakeBackend({ table: () => ({ data: [], error: null }) });
    expect(await fetchClinicSettings()).toEqual({ data: null, error: null });
  });
});

const dataRead = (row: ClinicSettingsRow | null): ClinicSettingsRead => ({
  status: 'data',
  data: { row },
  retry: vi.fn(),
  update: vi.fn(),
});

function renderDialog(security: ClinicSettingsRead, onConfirmed = vi.fn()) {
  const onCancel = vi.fn();
  render(
    <GuardedDeleteDialog
      open
      title="Delete this patient?"
      description="Everything on file goes."
      confirmLabel="Delete patient"
      security={security}
      onCancel={onCancel}
      onConfirmed={onConfirmed}
    />,
  );
  return { onCancel, onConfirmed, field: () => screen.getByLabelText('Master password') };
}

describe('GuardedDeleteDialog', () => {
  it('asks for six digits before anything is checked', async () => {
    const user = userEvent.setup({ delay: null });
    const { field, onConfirmed } = renderDialog(dataRead(guardedRow));
    expect(screen.getByRole('button', { name: 'Delete patient' })).toBeDisabled();
    await user.type(field(), '12345{Enter}');
    expect(screen.getByText('Enter the 6-digit master password.')).toBeVisible();
    expect(backend.current.rpcCalls).toEqual([]);
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it('refuses a wrong password and keeps what was typed', async () => {
    const user = userEvent.setup({ delay: null });
    const { field, onConfirmed } = renderDialog(dataRead(guardedRow));
    await user.type(field(), '111111');
    await user.click(screen.getByRole('button', { name: 'Delete patient' }));
    expect(await screen.findByText('Incorrect master password.')).toBeVisible();
    expect(field()).toHaveValue('111111');
    expect(onConfirmed).not.toHaveBeenCalled();
    expect(backend.current.rpcCalls).toEqual([
      ['verify_master_password', { p_settings_id: 'settings-1', p_password: '111111' }],
    ]);
  });

  it('runs the delete once the backend accepts the password, and empties the field', async () => {
    const user = userEvent.setup({ delay: null });
    const { field, onConfirmed } = renderDialog(dataRead(guardedRow));
    await user.type(field(), `${MASTER}{Enter}`);
    await waitFor(() => expect(onConfirmed).toHaveBeenCalledTimes(1));
    expect(field()).toHaveValue('');
  });

  it('counts a failed check as a wrong password', async () => {
    backend.current = createFakeBackend({
      rpc: () => ({ data: null, error: { message: 'down' } }),
    });
    const user = userEvent.setup({ delay: null });
    const { field, onConfirmed } = renderDialog(dataRead(guardedRow));
    await user.type(field(), `${MASTER}{Enter}`);
    expect(await screen.findByText('Incorrect master password.')).toBeVisible();
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it.each([
    ['no settings row', null],
    ['a flag without a digest', { ...guardedRow, master_password_hash: '' }],
  ])('with %s offers only the way to set one up', async (_case, row) => {
    const user = userEvent.setup({ delay: null });
    const { onCancel } = renderDialog(dataRead(row));
    expect(screen.getByText(/No master password is set up yet\./)).toBeVisible();
    expect(screen.getByRole('link', { name: 'Set it up in Control Center' })).toHaveAttribute(
      'href',
      '/admin/security/activity',
    );
    expect(screen.queryByLabelText('Master password')).toBeNull();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Cancel']);
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalled();
  });
});

describe('GuardedDeleteDialog before the settings row is read', () => {
  it.each([
    [
      'still loading',
      { status: 'loading' } as const,
      () => screen.getByRole('status', { name: 'Loading the master password setting' }),
    ],
    [
      'failed',
      { status: 'failed', message: 'down' } as const,
      () => screen.getByText(/Could not check the clinic's master password: down/),
    ],
  ])('while %s says so and offers nothing but Cancel', (_case, state, said) => {
    const read = { ...state, retry: vi.fn(), update: vi.fn() } as ClinicSettingsRead;
    const { onConfirmed } = renderDialog(read);
    expect(said()).toBeVisible();
    // Not drawn as a clinic without a master password, nor as one that may be deleted from.
    expect(screen.queryByText(/No master password is set up yet/)).toBeNull();
    expect(screen.queryByRole('link', { name: 'Set it up in Control Center' })).toBeNull();
    expect(screen.queryByLabelText('Master password')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete patient' })).toBeNull();
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it('reads the row again on Try again, then asks for the password', async () => {
    let fail = true;
    backend.current = createFakeBackend({
      table: () =>
        fail ? { data: null, error: { message: 'down' } } : { data: [guardedRow], error: null },
      rpc: (name, args) =>
        name === 'verify_master_password'
          ? { data: args.p_password === MASTER, error: null }
          : { data: null, error: { message: 'unknown' } },
    });
    const onConfirmed = vi.fn();
    function Screen() {
      const security = useClinicSettingsRead();
      return (
        <GuardedDeleteDialog
          open
          title="Delete this patient?"
          confirmLabel="Delete patient"
          security={security}
          onCancel={() => {}}
          onConfirmed={onConfirmed}
        />
      );
    }
    const user = userEvent.setup({ delay: null });
    render(<Screen />);
    expect(await screen.findByRole('alert')).toHaveTextContent(/Could not check .*: down/);
    expect(screen.queryByText(/No master password is set up yet/)).toBeNull();
    fail = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await user.type(await screen.findByLabelText('Master password'), `${MASTER}{Enter}`);
    await waitFor(() => expect(onConfirmed).toHaveBeenCalledTimes(1));
  });
});

describe('MasterPasswordLockScreen', () => {
  it('empties the field after a wrong password and unlocks with the right one', async () => {
    const user = userEvent.setup({ delay: null });
    const onUnlock = vi.fn();
    render(<MasterPasswordLockScreen open securityRow={guardedRow} onUnlock={onUnlock} />);
    const field = screen.getByLabelText('Master password');
    await user.type(field, '123{Enter}');
    expect(screen.getByText('Enter your 6-digit master password.')).toBeVisible();
    await user.type(field, '456');
    await user.click(screen.getByRole('button', { name: 'Unlock' }));
    expect(await screen.findByText('Incorrect password.')).toBeVisible();
    expect(field).toHaveValue('');
    // The press on Unlock took the focus; the next try is typed straight in again.
    expect(field).toHaveFocus();
    await user.type(field, MASTER);
    await user.click(screen.getByRole('button', { name: 'Unlock' }));
    await waitFor(() => expect(onUnlock).toHaveBeenCalledTimes(1));
  });
});
