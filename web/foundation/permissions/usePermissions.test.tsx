import { renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue } from '../auth/AuthProvider';
import { forgetSession } from '../auth/session';
import { createFakeBackend, type RecordedQuery } from '../layout/fakeBackendClient';
import { usePermissions } from './usePermissions';

const backend = vi.hoisted(() => ({
  current: null as unknown as ReturnType<typeof createFakeBackend>,
}));
const auth = vi.hoisted(() => ({ value: null as unknown as AuthContextValue }));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.current.client;
  },
}));
vi.mock('../auth/AuthProvider', () => ({ useAuth: () => auth.value }));

function signedIn(role: string) {
  auth.value = {
    session: null,
    user: { id: 'user-1', email: 'a@b.c', user_metadata: {} },
    role,
    loading: false,
    suspended: false,
    sessionEnded: false,
  };
}

const rows = (query: RecordedQuery) => {
  if (query.table !== 'staff') return { data: [], error: null };
  const dashboard = {
    module: 'dashboard',
    can_read: true,
    can_write: false,
    can_edit: false,
    can_delete: false,
  };
  return { data: [{ id: 'staff-1', staff_permissions: [dashboard] }], error: null };
};

beforeEach(() => {
  forgetSession();
  backend.current = createFakeBackend({ table: rows });
});

describe('usePermissions', () => {
  it('denies every module without a row, and everything while loading', async () => {
    signedIn('receptionist');
    const { result } = renderHook(() => usePermissions());
    expect(result.current.loading).toBe(true);
    expect(result.current.can('dashboard', 'read')).toBe(false);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.can('dashboard', 'read')).toBe(true);
    expect(result.current.can('dashboard', 'write')).toBe(false);
    expect(result.current.can('staff', 'read')).toBe(false);
    // The rights are those of the user's own staff row, read with it.
    const staffRead = backend.current.queries.find((q) => q.table === 'staff');
    expect(staffRead?.filters).toEqual([['eq', 'user_id', 'user-1']]);
    expect(staffRead?.columns).toContain('staff_permissions(');
  });

  it('lets the owner pass every check, also while loading and for actions a module lacks', () => {
    signedIn('admin');
    const { result } = renderHook(() => usePermissions());
    expect(result.current.can('reports', 'write')).toBe(true);
    expect(result.current.can('staff', 'delete')).toBe(true);
  });

  it.each([
    ['no staff row', () => ({ data: [], error: null }), false],
    ['a failed read', () => ({ data: null, error: { message: 'down' } }), true],
  ])('denies everything with %s', async (_case, table, failed) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    backend.current = createFakeBackend({
      table: (query) => (query.table === 'staff' ? table() : { data: [], error: null }),
    });
    signedIn('receptionist');
    const { result } = renderHook(() => usePermissions());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.can('dashboard', 'read')).toBe(false);
    // A failed read is said to be one, not shown as a member without rights.
    expect(result.current.failed).toBe(failed);
  });
});
