import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { OVERSCAN } from '../foundation/ui/rowWindow';
import { DashboardPage } from './DashboardPage';
import { SCHEDULE_ROW_HEIGHT } from './dashboard/TodaySchedule';
import { toLocalDateKey } from './slotEngine';

interface Query {
  table: string;
  method: string;
  filters: [string, unknown][];
  values?: unknown;
}
type Answer = { data: unknown; error: { message: string } | null };

const fake = vi.hoisted(() => ({
  queries: [] as Query[],
  answer: (_query: Query): Answer | Promise<Answer> => ({ data: [], error: null }),
  channels: [] as { topic: string; spec: unknown; callback: () => void; removed: boolean }[],
  settings: null as Record<string, unknown> | null,
  settingsError: null as { message: string } | null,
  /** Until it settles, the gate's row and the signed-in account are not answered. */
  held: null as Promise<void> | null,
  setupMounts: 0,
  role: 'admin' as string | null,
  readable: null as Set<string> | null,
  procedures: [] as { name: string; args: unknown }[],
  procedure: (_name: string): Answer => ({ data: null, error: null }),
}));

vi.mock('../foundation/backend/backendClient', () => {
  const from = (table: string) => {
    const query: Query = { table, method: 'select', filters: [] };
    const chain = {
      select: () => chain,
      update: (values: unknown) => {
        query.method = 'update';
        query.values = values;
        return chain;
      },
      eq: (column: string, value: unknown) => {
        query.filters.push([column, value]);
        return chain;
      },
      order: () => chain,
      limit: () => chain,
      maybeSingle: () => chain,
      then: (resolve: (value: Answer) => void) => {
        fake.queries.push(query);
        return Promise.resolve(fake.answer(query)).then(resolve);
      },
    };
    return chain;
  };
  return {
    backendClient: {
      from,
      rpc: async (name: string, args: unknown) => {
        fake.procedures.push({ name, args });
        return fake.procedure(name);
      },
      auth: {
        getUser: async () => {
          await fake.held;
          return {
            data: { user: { id: 'u1', email: 'asha@clinic.test', user_metadata: {} } },
            error: null,
          };
        },
      },
      channel: (topic: string) => {
        const entry = { topic, spec: null as unknown, callback: () => {}, removed: false };
        const channel = {
          on: (spec: unknown, callback: () => void) => {
            entry.spec = spec;
            entry.callback = callback;
            return channel;
          },
          subscribe: () => {
            fake.channels.push(entry);
            return channel;
          },
          entry,
        };
        return channel;
      },
      removeChannel: (channel: { entry: { removed: boolean } }) => {
        channel.entry.removed = true;
      },
    },
  };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'branch-1', rootClinicId: 'root-1', loading: false }),
}));
vi.mock('../foundation/auth/AuthProvider', () => ({ useAuth: () => ({ role: fake.role }) }));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    can: (module: string) => fake.readable === null || fake.readable.has(module),
  }),
}));
vi.mock('../foundation/security/masterPassword', () => ({
  MASTER_PASSWORD_SESSION_KEY: 'master_password_verified',
  fetchClinicSettings: async () => {
    await fake.held;
    return fake.settingsError
      ? { data: null, error: fake.settingsError }
      : { data: fake.settings, error: null };
  },
  hasMasterPassword: (row: Record<string, unknown> | null) =>
    Boolean(row && row.master_password_set === true && row.master_password_hash),
  dismissOnboarding: () => Promise.resolve({ data: null, error: null }),
}));
vi.mock('../foundation/security/MasterPasswordLockScreen', () => ({
  MasterPasswordLockScreen: ({ open, onUnlock }: { open: boolean; onUnlock(): void }) =>
    open ? <button onClick={onUnlock}>Unlock</button> : null,
}));
vi.mock('../foundation/security/MasterPasswordSetupDialog', () => ({
  MasterPasswordSetupDialog: (props: { open: boolean; onClose(): void; onPasswordSet(): void }) => {
    fake.setupMounts += 1;
    return props.open ? (
      <div role="dialog" aria-label="Let us get your clinic ready">
        <button onClick={props.onClose}>Skip</button>
        <button onClick={props.onPasswordSet}>Set password →</button>
      </div>
    ) : null;
  },
}));

const today = toLocalDateKey(new Date());
const appointments = [
  {
    id: 'a1',
    patient_id: 'p1',
    date: today,
    time: '18:00:00',
    status: 'pending',
    patients: { name: 'Asha Rao', phone: '9876543210' },
  },
];
// The five periods' figures as the server counts them: today, yesterday, 7 days, month, all.
const cards = {
  outstanding: 33000,
  periods: [1, 2, 3, 4, 5].map((n) => ({ patients: n, appointments: 10 * n, revenue: 1000 * n })),
};
const servedProcedure = (name: string): Answer =>
  name === 'dashboard_cards'
    ? { data: cards, error: null }
    : { data: { figures: { listed: 0, series: [], paid: 0 }, rows: [] }, error: null };
const withPassword = { id: 's1', master_password_set: true, master_password_hash: 'set' };
const handlers = {
  onNavigate: vi.fn(),
  onQuickCreate: vi.fn(),
  onStartVisit: vi.fn(),
  onViewProfile: vi.fn(),
};

function mount() {
  return render(
    <ToastProvider>
      <DashboardPage {...handlers} />
    </ToastProvider>,
  );
}

const reads = (table: string) =>
  fake.queries.filter((query) => query.table === table && query.method === 'select');

afterEach(() => vi.unstubAllGlobals());

beforeEach(() => {
  fake.queries = [];
  fake.procedures = [];
  fake.procedure = servedProcedure;
  fake.channels = [];
  fake.role = 'admin';
  fake.readable = null;
  fake.settings = { ...withPassword };
  fake.settingsError = null;
  fake.held = null;
  fake.setupMounts = 0;
  fake.answer = (query) => {
    if (query.table === 'appointments') return { data: appointments, error: null };
    if (query.table === 'staff' && query.filters[0]?.[0] === 'user_id') {
      return { data: { name: 'Asha' }, error: null };
    }
    return { data: [], error: null };
  };
  sessionStorage.clear();
  localStorage.clear();
  localStorage.setItem('veltrano_setup_autoopened_v1', '1');
  for (const handler of Object.values(handlers)) handler.mockReset();
});

describe('DashboardPage loading', () => {
  // These cases start past the lock, as after an unlock earlier in the browser session.
  beforeEach(() => sessionStorage.setItem('master_password_verified', '1'));

  it("reads the figures of every period at once, today's rows alone, and reloads live", async () => {
    const user = userEvent.setup({ delay: null });
    mount();
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(/, Asha 👋$/);
    // No list of every patient, appointment or invoice: the server counts the cards.
    expect(reads('patients')).toHaveLength(0);
    expect(reads('invoices')).toHaveLength(0);
    expect(reads('appointments').map((query) => query.filters)).toEqual([
      [
        ['clinic_id', 'branch-1'],
        ['date', today],
      ],
    ]);
    const asked = fake.procedures.filter((call) => call.name === 'dashboard_cards');
    expect(asked).toHaveLength(1);
    expect((asked[0].args as { p_periods: unknown[] }).p_periods).toHaveLength(5);
    const card = (label: string) => screen.getByRole('button', { name: new RegExp(`^${label}`) });
    expect(card('Total Patients')).toHaveTextContent('Total Patients5');
    expect(card('Revenue')).toHaveTextContent('₹5,000');
    expect(card('Outstanding')).toHaveTextContent('₹33,000');
    // A period switch reads nothing more.
    await user.selectOptions(screen.getByLabelText('Period'), 'yesterday');
    expect(card('Appointments')).toHaveTextContent('Appointments20');
    expect(card('Revenue')).toHaveTextContent('₹2,000');
    expect(card('Outstanding')).toHaveTextContent('₹33,000');
    expect(fake.procedures.filter((call) => call.name === 'dashboard_cards')).toHaveLength(1);
    const channel = fake.channels.find((entry) => entry.topic === 'dashboard:appointments');
    expect(channel?.spec).toEqual({
      event: '*',
      schema: 'public',
      table: 'appointments',
      filter: 'clinic_id=eq.branch-1',
    });
    act(() => channel?.callback());
    await waitFor(() => expect(reads('appointments')).toHaveLength(2));
    expect(fake.procedures.filter((call) => call.name === 'dashboard_cards')).toHaveLength(2);
  });

  it.each([
    [
      'the figures',
      () => {
        fake.procedure = (name) =>
          name === 'dashboard_cards'
            ? { data: null, error: { message: 'database is locked' } }
            : servedProcedure(name);
      },
      'The figures could not be read: database is locked',
    ],
    [
      "today's schedule",
      () => {
        fake.answer = (query) =>
          query.table === 'appointments'
            ? { data: null, error: { message: 'database is locked' } }
            : { data: [], error: null };
      },
      "Today's appointments could not be read: database is locked",
    ],
  ])(
    '%s failing: says so, shows no figure as 0, and reads again on Try again',
    async (_n, fail, message) => {
      const user = userEvent.setup({ delay: null });
      fail();
      mount();
      const alert = await screen.findByRole('alert');
      expect(alert).toHaveTextContent(message);
      expect(screen.queryByText(/₹0|No appointments today|0 appointments today/)).toBeNull();
      if (message.startsWith('The figures'))
        for (const label of ['Total Patients', 'Appointments', 'Outstanding', 'Revenue'])
          expect(screen.getByRole('button', { name: new RegExp(`^${label}`) })).toHaveTextContent(
            `${label}—`,
          );
      fake.answer = (query) =>
        query.table === 'appointments'
          ? { data: appointments, error: null }
          : { data: [], error: null };
      fake.procedure = servedProcedure;
      await user.click(within(alert).getByRole('button', { name: 'Try again' }));
      expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
      await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
      expect(screen.getByRole('button', { name: /^Outstanding/ })).toHaveTextContent('₹33,000');
    },
  );

  it("draws only the rows of a busy day's schedule in view and counts every one", async () => {
    const busy = Array.from({ length: 136 }, (_, i) => ({
      ...appointments[0],
      id: `a${i}`,
      patients: { name: `Patient ${i}`, phone: null },
    }));
    fake.answer = (query) =>
      query.table === 'appointments' ? { data: busy, error: null } : { data: [], error: null };
    // A screen that shows the rows the overscan tops up to forty.
    vi.stubGlobal('innerHeight', (40 - 1 - OVERSCAN) * SCHEDULE_ROW_HEIGHT);
    mount();
    expect(await screen.findByText('136 appointments today')).toBeInTheDocument();
    const schedule = screen.getByRole('heading', { name: "Today's Schedule" }).closest('section')!;
    const drawn = within(schedule).getAllByRole('listitem');
    expect(drawn).toHaveLength(40);
    expect(within(schedule).getByText('Patient 39')).toBeInTheDocument();
    // Screen readers hear each row's place in the whole day.
    expect(drawn[39]).toHaveAttribute('aria-posinset', '40');
    expect(drawn[39]).toHaveAttribute('aria-setsize', '136');
  });

  it('a sheet that cannot be read says so and reads again on Try again', async () => {
    const user = userEvent.setup({ delay: null });
    fake.procedure = (name) =>
      name === 'dashboard_sheet'
        ? { data: null, error: { message: 'The server is busy.' } }
        : servedProcedure(name);
    mount();
    await screen.findByText('Asha Rao');
    await user.click(screen.getByRole('button', { name: /^Revenue/ }));
    const sheet = screen.getByRole('dialog', { name: 'Revenue collected' });
    const alert = await within(sheet).findByRole('alert');
    expect(alert).toHaveTextContent('Could not read this sheet: The server is busy.');
    fake.procedure = servedProcedure;
    await user.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(await within(sheet).findByText('No payments collected yet.')).toBeInTheDocument();
    expect(within(sheet).queryByRole('alert')).toBeNull();
  });

  it('keeps the newest load when an older one answers last', async () => {
    const held: ((answer: Answer) => void)[] = [];
    let appointmentReads = 0;
    fake.answer = (query) => {
      if (query.table !== 'appointments') return { data: [], error: null };
      appointmentReads += 1;
      // The first load's schedule read is held back.
      if (appointmentReads <= 1) return new Promise<Answer>((resolve) => held.push(resolve));
      return { data: appointments, error: null };
    };
    mount();
    await waitFor(() => expect(appointmentReads).toBe(1));
    // The refresh button waits for the running load; a change notification does not.
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeDisabled();
    act(() => fake.channels[0].callback());
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    await act(async () => held.forEach((release) => release({ data: [], error: null })));
    expect(screen.getByText('Asha Rao')).toBeInTheDocument();
    expect(screen.getByText('1 appointment today')).toBeInTheDocument();
  });

  it('checks a patient in and marks the row in place', async () => {
    const user = userEvent.setup({ delay: null });
    mount();
    await screen.findByText('Asha Rao');
    await user.click(screen.getByRole('button', { name: 'Check in' }));
    expect(await screen.findByText('Patient checked in.')).toBeInTheDocument();
    const update = fake.queries.find((query) => query.method === 'update');
    expect(update?.filters).toEqual([['id', 'a1']]);
    expect(screen.getByTitle('Checked in')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Check in' })).not.toBeInTheDocument();
  });

  it('hides what the role or the rights do not allow', async () => {
    fake.role = 'receptionist';
    fake.readable = new Set(['patients', 'appointments']);
    const user = userEvent.setup({ delay: null });
    mount();
    await screen.findByText('Asha Rao');
    expect(screen.queryByRole('button', { name: 'Start case paper' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Create Invoice' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Add Patient' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: /Revenue/ }));
    const sheet = screen.getByRole('dialog', { name: 'Revenue collected' });
    // The sheet asks the server for its figures and first page as it opens.
    expect(await within(sheet).findByText('No payments collected yet.')).toBeInTheDocument();
    expect(fake.procedures.at(-1)).toMatchObject({
      name: 'dashboard_sheet',
      args: { p_kind: 'revenue', p_offset: 0, p_figures: true },
    });
    expect(
      within(sheet).queryByRole('button', { name: 'View in Finance' }),
    ).not.toBeInTheDocument();
  });

  it('lets an owner start a case paper and open the profile from a row', async () => {
    const user = userEvent.setup({ delay: null });
    mount();
    await user.click(await screen.findByRole('button', { name: 'Start case paper' }));
    expect(handlers.onStartVisit).toHaveBeenCalledWith('p1');
    await user.click(screen.getByRole('button', { name: /Asha Rao/ }));
    expect(handlers.onViewProfile).toHaveBeenCalledWith('p1');
    expect(handlers.onStartVisit).toHaveBeenCalledTimes(1);
  });
});

describe('DashboardPage master-password gate', () => {
  it('asks once per browser session for a clinic with a master password', async () => {
    const user = userEvent.setup({ delay: null });
    const first = mount();
    const unlock = await screen.findByRole('button', { name: 'Unlock' });
    // Behind the lock nothing of the clinic's figures is read or drawn.
    for (const table of ['patients', 'appointments', 'invoices']) {
      expect(reads(table)).toHaveLength(0);
    }
    expect(screen.queryByText('Total Patients')).not.toBeInTheDocument();
    expect(screen.queryByText('Asha Rao')).not.toBeInTheDocument();
    await user.click(unlock);
    await screen.findByText('Asha Rao');
    expect(sessionStorage.getItem('master_password_verified')).toBe('1');
    expect(screen.queryByRole('button', { name: 'Unlock' })).not.toBeInTheDocument();
    first.unmount();
    mount();
    await screen.findByText('Asha Rao');
    expect(screen.queryByRole('button', { name: 'Unlock' })).not.toBeInTheDocument();
    // A clinic with a master password is never offered the set-up, nor fetches its widget.
    expect(fake.setupMounts).toBe(0);
  });

  it.each([
    ['a tab that passed the lock before reads the figures beside the row', true, 1],
    ['a tab that did not reads none of them until the row says there is no lock', false, 0],
  ])('%s', async (_n, passed, readFirst) => {
    if (passed) sessionStorage.setItem('master_password_verified', '1');
    fake.settings = { id: 's1', master_password_set: false };
    let release = () => {};
    fake.held = new Promise<void>((resolve) => (release = resolve));
    mount();
    await act(async () => {});
    const cardReads = () => fake.procedures.filter((call) => call.name === 'dashboard_cards');
    // Nor do the figures wait for the account the greeting names, held here too.
    expect(cardReads()).toHaveLength(readFirst);
    expect(reads('appointments')).toHaveLength(readFirst);
    // Nothing is drawn before the gate has decided.
    expect(screen.queryByText('Total Patients')).not.toBeInTheDocument();
    await act(async () => release());
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(/, Asha 👋$/);
    expect(
      screen.getByRole('dialog', { name: 'Let us get your clinic ready' }),
    ).toBeInTheDocument();
    // Read once, whenever the row came.
    expect(cardReads()).toHaveLength(1);
    expect(reads('appointments')).toHaveLength(1);
  });

  it('keeps the figures shut while the row cannot be read, says so, and locks once it is read', async () => {
    fake.settingsError = { message: 'database is locked' };
    const user = userEvent.setup({ delay: null });
    mount();
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent(
      "Could not check the clinic's master password: database is locked",
    );
    // A failed read is not taken for a clinic without a master password.
    expect(fake.procedures.filter((call) => call.name === 'dashboard_cards')).toHaveLength(0);
    expect(reads('appointments')).toHaveLength(0);
    expect(screen.queryByText('Total Patients')).not.toBeInTheDocument();
    expect(sessionStorage.getItem('master_password_verified')).toBeNull();
    fake.settingsError = null;
    await user.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Unlock' })).toBeInTheDocument();
    expect(reads('appointments')).toHaveLength(0);
  });

  it('draws the figures of a tab that passed the lock before, whether the row is read or not', async () => {
    sessionStorage.setItem('master_password_verified', '1');
    fake.settingsError = { message: 'database is locked' };
    mount();
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Unlock' })).not.toBeInTheDocument();
  });

  it('offers the set-up on every visit of a clinic without one, and never locks', async () => {
    fake.settings = { id: 's1', master_password_set: true, master_password_hash: '' };
    const user = userEvent.setup({ delay: null });
    const first = mount();
    await user.click(await screen.findByRole('button', { name: 'Skip' }));
    expect(sessionStorage.getItem('master_password_verified')).toBe('1');
    first.unmount();
    mount();
    expect(
      await screen.findByRole('dialog', { name: 'Let us get your clinic ready' }),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Unlock' })).not.toBeInTheDocument();
  });

  it('goes on to the checklist once a master password is set', async () => {
    fake.settings = { id: 's1', master_password_set: false };
    localStorage.clear();
    const user = userEvent.setup({ delay: null });
    mount();
    await user.click(await screen.findByRole('button', { name: 'Set password →' }));
    expect(await screen.findByRole('dialog', { name: 'Clinic setup' })).toBeInTheDocument();
    expect(localStorage.getItem('veltrano_setup_autoopened_v1')).toBe('1');
  });

  it('opens the checklist by itself once per browser and leads an item to its section', async () => {
    localStorage.clear();
    const user = userEvent.setup({ delay: null });
    const first = mount();
    await user.click(await screen.findByRole('button', { name: 'Unlock' }));
    const dialog = await screen.findByRole('dialog', { name: 'Clinic setup' });
    await user.click(
      await within(dialog).findByRole('button', { name: /Verify a recovery contact/ }),
    );
    expect(handlers.onNavigate).toHaveBeenCalledWith('settings', 'verification');
    expect(screen.queryByRole('dialog', { name: 'Clinic setup' })).not.toBeInTheDocument();
    first.unmount();
    mount();
    await screen.findByText('Asha Rao');
    // Its one opening used, the closed list is not even read again.
    expect(reads('procedures')).toHaveLength(1);
    expect(screen.queryByRole('dialog', { name: 'Clinic setup' })).not.toBeInTheDocument();
  });
});
