import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect, useState, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_ENDED_MESSAGE } from '../backend/authClient';
import { FakeSocket } from '../backend/testSocket';
import { jsonResponse } from '../backend/testContext';
import { AppShell } from '../shell/AppShell';
import type { AppPages } from '../shell/pageProps';
import { PagesProvider } from '../shell/PagesContext';
import { ToastProvider } from '../ui/ToastProvider';
import { AuthProvider, useAuth } from './AuthProvider';

/** A backend that ends sessions on demand: a token of an ended session is refused everywhere. */
const server = vi.hoisted(() => ({
  issued: 0,
  dead: new Set<string>(),
  collected: 100,
  refusesRefresh: false,
  /** The owner has turned the member's access off: no role, and the access says so. */
  suspended: false,
  calls: [] as { url: string; token: string | null }[],
  sockets: [] as {
    sent: Record<string, unknown>[];
    receive(message: unknown): void;
  }[],
}));

function session(user = { id: 'u1', email: 'owner@clinic.test' }) {
  server.issued += 1;
  return {
    access_token: `access-${server.issued}`,
    refresh_token: `refresh-${server.issued}`,
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    user: { ...user, user_metadata: {} },
  };
}

async function answer(url: string, init: RequestInit): Promise<Response> {
  const headers = (init.headers ?? {}) as Record<string, string>;
  const token = headers.Authorization?.replace('Bearer ', '') ?? null;
  server.calls.push({ url, token });
  if (url.includes('grant_type=password')) {
    const { email } = JSON.parse(String(init.body)) as { email: string };
    return jsonResponse(session({ id: email === 'owner@clinic.test' ? 'u1' : 'u2', email }));
  }
  if (url.includes('grant_type=refresh_token')) {
    return server.refusesRefresh
      ? jsonResponse({ code: 'refresh_token_not_found', message: 'Invalid Refresh Token' }, 400)
      : jsonResponse(session());
  }
  if (token && server.dead.has(token)) {
    return jsonResponse({ code: 'PGRST301', message: SESSION_ENDED_MESSAGE }, 401);
  }
  if (url.includes('/rpc/clinic_role')) return jsonResponse(server.suspended ? null : 'admin');
  if (url.includes('/rpc/clinic_access')) {
    return jsonResponse(server.suspended ? 'suspended' : 'member');
  }
  if (url.includes('/rest/v1/invoices')) return jsonResponse([{ amount: server.collected }]);
  return jsonResponse([]);
}

/** Opens at once and answers each subscription of a live token. */
class ServerSocket extends FakeSocket {
  constructor() {
    super('ws://backend.test');
    queueMicrotask(() => this.open());
  }
  send(data: string) {
    super.send(data);
    const frame = this.sent.at(-1)!;
    if (frame.type === 'subscribe' && !server.dead.has(String(frame.access_token))) {
      this.receive({ type: 'subscribed', topic: frame.topic });
    }
  }
}

vi.mock('../backend/backendClient', async () => {
  const { createTestBackendClient } = await import('../backend/testBackendClient');
  return {
    backendClient: createTestBackendClient({
      fetch: answer,
      connectSocket: () => {
        const socket = new ServerSocket();
        server.sockets.push(socket);
        return socket;
      },
    }),
  };
});
vi.mock('../layout/AppLayout', () => ({
  AppLayout: ({ children }: { children: ReactNode }) => <main>{children}</main>,
}));
vi.mock('../permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

const { backendClient } = await import('../backend/backendClient');

/** A page with a figure it reads (again on every change) and a note being typed. */
function FigurePage() {
  const [figure, setFigure] = useState<string>('…');
  const [reads, setReads] = useState(0);
  useEffect(() => {
    const read = async () => {
      const { data, error } = await backendClient
        .from<{ amount: number }>('invoices')
        .select('amount');
      setReads((count) => count + 1);
      setFigure(error ? `Could not load: ${error.message}` : `Collected ₹${data?.[0]?.amount}`);
    };
    void read();
    const channel = backendClient
      .channel('figures')
      .on({ event: '*', table: 'invoices' }, () => void read())
      .subscribe();
    return () => backendClient.removeChannel(channel);
  }, []);
  return (
    <>
      <h1>Finance page</h1>
      <p>{figure}</p>
      <p>reads {reads}</p>
      <label>
        Note
        <input />
      </label>
    </>
  );
}

const titled = (title: string) => () => <h1>{title}</h1>;
const pages = {
  DashboardPage: titled('Dashboard page'),
  FinancePage: FigurePage,
} as unknown as AppPages;

function mount() {
  window.history.replaceState(null, '', '/finance');
  return render(
    <ToastProvider>
      <AuthProvider>
        <PagesProvider pages={pages}>
          <AppShell />
        </PagesProvider>
      </AuthProvider>
    </ToastProvider>,
  );
}

const endings: [string, () => Promise<void>][] = [
  [
    'an answer that the session has ended',
    async () => {
      server.collected = 150;
      server.sockets.at(-1)!.receive({
        type: 'change',
        topic: 'figures',
        event: 'UPDATE',
        table: 'invoices',
        schema: 'public',
        record: {},
        old_record: null,
        commit_timestamp: '',
      });
    },
  ],
  [
    'a refused refresh',
    async () => {
      server.refusesRefresh = true;
      await backendClient.auth.refreshSession();
    },
  ],
  [
    "the change channel's error frame",
    async () => {
      server.sockets
        .at(-1)!
        .receive({ type: 'error', topic: 'figures', message: SESSION_ENDED_MESSAGE });
    },
  ],
];

beforeEach(async () => {
  Object.assign(server, {
    dead: new Set(),
    collected: 100,
    refusesRefresh: false,
    suspended: false,
    calls: [],
  });
  await backendClient.auth.signInWithPassword({ email: 'owner@clinic.test', password: 'pw' });
});

afterEach(async () => {
  await backendClient.auth.signOut();
});

describe('an ended session', () => {
  it.each(endings)(
    'on %s is met with a sign-in over the page, which carries on after it',
    async (_name, end) => {
      const user = userEvent.setup();
      mount();
      expect(await screen.findByText('Collected ₹100')).toBeInTheDocument();
      await user.type(screen.getByLabelText('Note'), 'half a sentence');

      server.dead.add(`access-${server.issued}`);
      await act(end);

      const prompt = await screen.findByRole('alertdialog', { name: 'Sign in again' });
      expect(prompt).toHaveTextContent(SESSION_ENDED_MESSAGE);
      // The page stays as it was: its figure, its typing; nothing refused is drawn.
      expect(screen.getByText('Collected ₹100')).toBeInTheDocument();
      expect(screen.queryByText(/Could not load/)).toBeNull();
      expect(screen.getByLabelText('Note')).toHaveValue('half a sentence');
      const callsAtEnd = server.calls.length;
      server.collected = 150;
      await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
      expect(server.calls.filter((call) => call.url.includes('/rest/')).length).toBe(
        server.calls.slice(0, callsAtEnd).filter((call) => call.url.includes('/rest/')).length,
      );

      await user.type(screen.getByLabelText('Password'), 'pw');
      await user.click(screen.getByRole('button', { name: 'Sign in' }));

      await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
      expect(await screen.findByText('Collected ₹150')).toBeInTheDocument();
      expect(screen.getByLabelText('Note')).toHaveValue('half a sentence');
      const token = `access-${server.issued}`;
      expect(server.calls.at(-1)?.token).toBe(token);
    },
  );

  it('signed into as someone else loads their start page', async () => {
    const user = userEvent.setup();
    const assign = vi.fn();
    vi.stubGlobal('location', { ...window.location, assign, pathname: '/finance' });
    mount();
    await screen.findByText('Collected ₹100');
    server.dead.add(`access-${server.issued}`);
    await act(endings[2][1]);
    await screen.findByRole('alertdialog');
    await user.clear(screen.getByLabelText('Email'));
    await user.type(screen.getByLabelText('Email'), 'desk@clinic.test');
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(assign).toHaveBeenCalledWith('/home'));
    vi.unstubAllGlobals();
  });

  it('signed into by a member since suspended tells them so and offers to sign out', async () => {
    const user = userEvent.setup();
    mount();
    await screen.findByText('Collected ₹100');
    server.dead.add(`access-${server.issued}`);
    server.suspended = true;
    await act(endings[2][1]);
    await screen.findByRole('alertdialog');
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));

    expect(
      await screen.findByRole('heading', { name: 'Your access to the clinic is suspended' }),
    ).toBeInTheDocument();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.queryByText('Finance page')).toBeNull();
    expect(screen.queryByText(/not open to you|Ask the clinic owner to grant/)).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Welcome to Veltrano' })).toBeInTheDocument();
  });

  it('found at start-up is a sign-out, not a page without rights', async () => {
    server.dead.add(`access-${server.issued}`);
    // A read before the first drawing (the brand's) gets its refusal instead of waiting.
    const early = await backendClient.from('invoices').select('amount');
    expect(early.error?.message).toBe(SESSION_ENDED_MESSAGE);
    await backendClient.auth.signInWithPassword({ email: 'owner@clinic.test', password: 'pw' });
    server.dead.add(`access-${server.issued}`);
    window.history.replaceState(null, '', '/finance');
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(await screen.findByText('signed out')).toBeInTheDocument();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});

function Probe() {
  const { user, loading } = useAuth();
  return <p>{loading ? 'loading' : user ? 'signed in' : 'signed out'}</p>;
}
