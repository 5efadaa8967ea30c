import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createBackendClient, type BackendClient } from '../backend/createBackendClient';
import { FakeSocket } from '../backend/testSocket';
import type { AppPages } from '../shell/pageProps';

// The real client over a counting server, so that what goes over the wire is what is counted.
const backend = vi.hoisted(() => ({ client: null as unknown as BackendClient }));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.client;
  },
}));

type Answer = { status?: number; body: unknown };

/** A server of one clinic that counts each request; `fail` names the reads that fail once. */
function clinicServer(clinicId: string, fail = new Set<string>()) {
  const requests: string[] = [];
  const answers: Record<string, Answer> = {
    'GET /auth/v1/user': { body: { id: 'u1', email: 'ravi@clinic.test' } },
    'GET /rest/v1/clinic_members': {
      body: [{ clinic_id: clinicId, clinics: { parent_clinic_id: 'root' } }],
    },
    'POST /rest/v1/rpc/clinic_role': { body: 'receptionist' },
    'GET /rest/v1/staff': {
      body: [
        {
          id: 's1',
          name: 'Ravi',
          photo_url: null,
          staff_permissions: [
            {
              module: 'dashboard',
              can_read: true,
              can_write: false,
              can_edit: false,
              can_delete: false,
            },
          ],
        },
      ],
    },
    'GET /rest/v1/clinic_settings': { body: [{ clinic_id: clinicId, clinic_name: clinicId }] },
  };
  const fetch = async (url: string, init: RequestInit) => {
    const address = new URL(url);
    const key = `${init.method} ${address.pathname}`;
    requests.push(key);
    if (fail.delete(key)) return new Response('{"message":"down"}', { status: 503 });
    const answer = answers[key] ?? { body: [] };
    return new Response(JSON.stringify(answer.body), { status: answer.status ?? 200 });
  };
  return { requests, fetch };
}

/** A page load: a client with the remembered sign-in, and the page's modules afresh. */
async function loadPage(server: ReturnType<typeof clinicServer>) {
  vi.resetModules();
  const stored = JSON.stringify({
    access_token: 'token-1',
    refresh_token: 'refresh-1',
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    user: { id: 'u1', email: 'ravi@clinic.test' },
  });
  backend.client = createBackendClient({
    settings: { url: 'http://backend.test', anonKey: 'anon' },
    sessionStore: { getItem: () => stored, setItem: () => {}, removeItem: () => {} },
    fetch: server.fetch,
    connectSocket: (url) => new FakeSocket(url),
  });
  return {
    ...(await import('./AuthProvider')),
    ...(await import('../clinic/useCurrentClinic')),
    ...(await import('../clinic/readClinicScope')),
    ...(await import('../clinic/branchOperations')),
    ...(await import('../permissions/usePermissions')),
    ...(await import('../layout/useClinicIdentity')),
    ...(await import('../layout/useStaffIdentity')),
  };
}

type Page = Awaited<ReturnType<typeof loadPage>>;

/** What one part of a page takes from the session. */
function probe(page: Page) {
  return function Probe({ label }: { label: string }) {
    const { user, role } = page.useAuth();
    const { clinicId, rootClinicId, loading } = page.useCurrentClinic();
    const { can, loading: rightsLoading } = page.usePermissions();
    const clinic = page.useClinicIdentity();
    const staff = page.useStaffIdentity(user?.id ?? null, role);
    if (loading || rightsLoading) return <p>{label} loading</p>;
    return (
      <p>
        {label}: {clinicId} under {rootClinicId}, {role}, dashboard{' '}
        {can('dashboard', 'read') ? 'open' : 'closed'}, {clinic.name}, {staff.displayName}
      </p>
    );
  };
}

const SESSION_READS = [
  'GET /auth/v1/user',
  'GET /rest/v1/clinic_members',
  'POST /rest/v1/rpc/clinic_role',
  'GET /rest/v1/staff',
  'GET /rest/v1/clinic_settings',
];

const sorted = (list: string[]) => [...list].sort();

beforeEach(() => {
  window.history.replaceState(null, '', '/home');
  sessionStorage.setItem('splash_shown', '1');
});

describe('the session of a page load', () => {
  it('is read once, side by side, for every hook and caller that needs it', async () => {
    const server = clinicServer('c1');
    const page = await loadPage(server);
    const Probe = probe(page);
    render(
      <page.AuthProvider>
        {['header', 'menu', 'page', 'card'].map((label) => (
          <Probe key={label} label={label} />
        ))}
      </page.AuthProvider>,
    );
    const scope = page.readClinicScope();
    for (const label of ['header', 'menu', 'page', 'card']) {
      expect(
        await screen.findByText(`${label}: c1 under root, receptionist, dashboard open, c1, Ravi`),
      ).toBeVisible();
    }
    expect(await scope).toEqual({ clinicId: 'c1', rootClinicId: 'root' });
    expect(sorted(server.requests)).toEqual(sorted(SESSION_READS));
  });

  it('is read afresh after a branch switch, which reloads the page', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const first = clinicServer('c1');
    const before = await loadPage(first);
    const Probe = probe(before);
    const { unmount } = render(
      <before.AuthProvider>
        <Probe label="page" />
      </before.AuthProvider>,
    );
    expect(await screen.findByText(/^page: c1 under root/)).toBeVisible();
    // The switch itself is the server's; the reload that follows is jsdom's no-op.
    expect(await before.switchToBranch('c2')).toEqual({ error: null });
    expect(first.requests).toContain('POST /rest/v1/rpc/switch_current_clinic');
    unmount();

    const second = clinicServer('c2');
    const after = await loadPage(second);
    const Again = probe(after);
    render(
      <after.AuthProvider>
        <Again label="page" />
      </after.AuthProvider>,
    );
    expect(await screen.findByText(/^page: c2 under root/)).toBeVisible();
    expect(sorted(second.requests)).toEqual(sorted(SESSION_READS));
  });
});

describe('a failed session read', () => {
  it('is said once, in place of the page, and Try again reads it and draws the page', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const server = clinicServer('c1', new Set(['GET /rest/v1/clinic_members']));
    const page = await loadPage(server);
    const { AppShell } = await import('../shell/AppShell');
    const { PagesProvider } = await import('../shell/PagesContext');
    const { ToastProvider } = await import('../ui/ToastProvider');
    const Dashboard = () => <h1>Dashboard page</h1>;
    const pages = new Proxy({}, { get: () => Dashboard }) as unknown as AppPages;
    render(
      <ToastProvider>
        <page.AuthProvider>
          <PagesProvider pages={pages}>
            <AppShell />
          </PagesProvider>
        </page.AuthProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText('Could not load your access')).toBeVisible();
    expect(screen.getAllByRole('button', { name: 'Try again' })).toHaveLength(1);
    expect(screen.queryByRole('heading', { name: 'Dashboard page' })).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('heading', { name: 'Dashboard page' })).toBeVisible();
    expect(screen.queryByText('Could not load your access')).toBeNull();
    await waitFor(() =>
      expect(server.requests.filter((r) => r === 'GET /rest/v1/clinic_members')).toHaveLength(2),
    );
  });
});
