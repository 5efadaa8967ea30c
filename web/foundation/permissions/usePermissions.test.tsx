import { renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue } from '../auth/AuthProvider';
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
  if (query.table === 'staff') return { data: [{ id: 'staff-1' }], error: null };
  return {
    data: [
      { module: 'dashboard', can_read: true, can_write: false, can_edit: false, can_delete: false },
    ],
    error: null,
  };
};

beforeEach(() => {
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
    const permissionsRead = backend.current.queries.find((q) => q.table === 'staff_permissions');
    expect(permissionsRead?.filters).toEqual([['eq', 'staff_id', 'staff-1']]);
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
    backend.current = createFakeBackend({ table });
    signedIn('receptionist');
    const { result } = renderHook(() => usePermissions());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.can('dashboard', 'read')).toBe(false);
    // A failed read is said to be one, not shown as a member without rights.
    expect(result.current.failed).toBe(failed);
  });
});
