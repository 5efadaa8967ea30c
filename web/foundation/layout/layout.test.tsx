import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../ui/ToastProvider';
import { createFakeBackend } from './fakeBackendClient';
import { formatTime12h, mapsSearchUrl } from './links';
import { MobileBar } from './MobileBar';
import { titledName } from './navigation';
import {
  acceptBooking,
  confirmationVariables,
  summarizeHistory,
  type ClinicContact,
  type PendingBooking,
} from './pendingBookings';
import { PendingBell } from './PendingBell';
import { ShellReadsFailed } from './ShellReadsFailed';
import { Sidebar } from './Sidebar';
import { usePendingBookings } from './usePendingBookings';

const backend = vi.hoisted(() => ({
  current: null as unknown as ReturnType<typeof createFakeBackend>,
}));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.current.client;
  },
}));
const branches = vi.hoisted(() => ({
  value: {
    branches: [] as unknown[],
    isAdmin: false,
    loading: false,
    failed: null as string | null,
  },
}));
vi.mock('../clinic/useBranches', () => ({
  useBranches: () => ({
    ...branches.value,
    switchBranch: vi.fn(),
    createBranch: vi.fn(),
    refresh: vi.fn(),
  }),
}));

beforeEach(() => {
  backend.current = createFakeBackend();
  branches.value = { branches: [], isAdmin: false, loading: false, failed: null };
});

const RECEPTIONIST_WITHOUT_FINANCE = new Set([
  'dashboard',
  'appointments',
  'patients',
  'doctors',
  'consent_forms',
  'lab',
]);

function renderFrame(canRead: (module: string) => boolean) {
  const common = {
    current: 'dashboard' as const,
    onNavigate: vi.fn(),
    canRead,
    userName: 'Ravi',
    roleLabel: 'Receptionist',
    initial: 'R',
    photoUrl: null,
  };
  render(
    <ToastProvider>
      <Sidebar {...common} logoUrl="" clinicName="Smile Dental" />
      <MobileBar {...common} theme="light" onToggleTheme={() => {}} />
    </ToastProvider>,
  );
  return common.onNavigate;
}

const names = (region: HTMLElement) =>
  within(region)
    .getAllByRole('button')
    .map((b) => b.textContent?.trim());

describe('navigation by rights', () => {
  it('lists nothing while the rights load; the bottom bar keeps only "Profile"', () => {
    renderFrame(() => false);
    expect(
      within(screen.getByRole('navigation', { name: 'Main' })).queryAllByRole('button'),
    ).toEqual([]);
    expect(names(screen.getByRole('navigation', { name: 'Bottom' }))).toEqual(['RProfile']);
  });

  it('hides Finance, Invoices and the Control Center from a receptionist without those rights', async () => {
    const user = userEvent.setup({ delay: null });
    renderFrame((module) => RECEPTIONIST_WITHOUT_FINANCE.has(module));
    expect(names(screen.getByRole('navigation', { name: 'Main' }))).toEqual([
      'Dashboard',
      'Appointments',
      'Patients',
      'Doctors',
      'Paperwork',
      'Lab',
    ]);
    expect(names(screen.getByRole('navigation', { name: 'Bottom' }))).toEqual([
      'Home',
      'Patients',
      'Calendar',
      'RProfile',
    ]);

    await user.click(screen.getByRole('button', { name: /Account menu/ }));
    const menu = screen.getByRole('group', { name: 'Account' });
    expect(within(menu).queryByRole('button', { name: /Control Center/ })).toBeNull();
    await user.click(screen.getByRole('button', { name: /Profile$/ }));
    const sheet = screen.getByRole('dialog', { name: 'More' });
    expect(within(sheet).queryByRole('button', { name: /Control Center/ })).toBeNull();
    expect(within(sheet).getByRole('button', { name: /Support Center/ })).toBeVisible();
  });

  it('shows an owner the fixed name block until the branches are known', () => {
    branches.value = { branches: [], isAdmin: true, loading: true, failed: null };
    renderFrame(() => true);
    expect(screen.getByText('Smile Dental')).toBeVisible();
    expect(screen.getByText('Dental Clinic')).toBeVisible();
  });
});

describe('display helpers', () => {
  it.each([
    ['09:05', '9:05 AM'],
    ['00:30', '12:30 AM'],
    ['12:00', '12:00 PM'],
    ['23:45:00', '11:45 PM'],
    ['', ''],
    [null, ''],
  ])('formats %j as %j', (time, shown) => {
    expect(formatTime12h(time)).toBe(shown);
  });

  it.each([
    ['doctor', 'Dr. Meera'],
    ['admin', 'Dr. Meera'],
    ['consultant', 'Dr. Meera'],
    ['receptionist', 'Meera'],
    ['assistant', 'Meera'],
  ])('titles a %s', (role, shown) => {
    expect(titledName('Meera', role)).toBe(shown);
  });
});

const booking: PendingBooking = {
  id: 'appt-1',
  patient_id: 'pat-1',
  date: '2030-01-15',
  time: '14:30',
  status: 'pending',
  source: 'online',
  patients: { name: 'Meera Iyer', phone: '9123456780' },
  doctors: null,
};
const clinic: ClinicContact = {
  clinicId: 'clinic-1',
  name: 'Smile Dental',
  phone: '',
  address: '',
  locationLink: '',
};

describe('accepting a pending booking', () => {
  it('fills the confirmation for a clinic without phone, link or address', () => {
    expect(confirmationVariables(booking, clinic)).toEqual({
      patient_name: 'Meera Iyer',
      clinic_name: 'Smile Dental',
      date: '2030-01-15',
      time: '2:30 PM',
      contact_number: 'the clinic',
      location_link: '',
    });
    expect(confirmationVariables(booking, { ...clinic, address: '12 Main Rd' }).location_link).toBe(
      mapsSearchUrl('12 Main Rd'),
    );
  });

  it.each([
    ['a send that went through', { data: { sent: true }, error: null }, 'sent'],
    ['a send switched off', { data: { skipped: true }, error: null }, 'not-sent'],
    [
      'a send the provider refused',
      { data: { error: 'provider down' }, error: { message: 'x' } },
      'not-sent',
    ],
  ])('reports %s', async (_case, answer, notification) => {
    backend.current = createFakeBackend({ invoke: () => answer });
    expect(await acceptBooking(booking, clinic)).toEqual({ kind: 'confirmed', notification });
    const [update] = backend.current.queries;
    expect(update).toMatchObject({
      table: 'appointments',
      action: 'update',
      values: { status: 'confirmed' },
    });
    expect(backend.current.invocations[0][0]).toBe('send-whatsapp-message');
  });

  it('sends nothing when the status could not be changed', async () => {
    backend.current = createFakeBackend({
      table: () => ({ data: null, error: { message: 'Permission denied.' } }),
    });
    expect(await acceptBooking(booking, clinic)).toEqual({
      kind: 'failed',
      message: 'Permission denied.',
    });
    expect(backend.current.invocations).toEqual([]);
  });

  it('sends nothing to a patient without a phone', async () => {
    const noPhone = { ...booking, patients: { name: 'A', phone: null } };
    expect(await acceptBooking(noPhone, clinic)).toEqual({
      kind: 'confirmed',
      notification: 'none',
    });
    expect(backend.current.invocations).toEqual([]);
  });
});

describe('summarizeHistory', () => {
  it('takes the first open procedure of the newest case paper that has one', () => {
    const summary = summarizeHistory(
      [
        {
          created_at: '2030-01-10T10:00:00.000Z',
          dental_chart: { 'adult:UR1': { planStatus: 'completed', procedure: 'Scaling' } },
        },
        {
          created_at: '2029-12-01T10:00:00.000Z',
          dental_chart: { 'adult:UL2': { procedure: 'Root canal', planStatus: 'planned' } },
        },
      ],
      [{ date: '2030-02-01', time: '09:00', status: 'confirmed' }],
    );
    expect(summary).toEqual({
      visitCount: 2,
      lastVisit: '2030-01-10T10:00:00.000Z',
      ongoingCourse: 'Root canal',
      nextVisit: { date: '2030-02-01', time: '09:00' },
    });
  });

  it('gives a new patient nothing', () => {
    expect(summarizeHistory([], [])).toEqual({
      visitCount: 0,
      lastVisit: null,
      ongoingCourse: null,
      nextVisit: null,
    });
  });
});

describe("the frame's reads", () => {
  function Bell() {
    const pending = usePendingBookings('user-1', 'admin', 'clinic-1');
    return (
      <>
        <ShellReadsFailed
          reads={[
            {
              what: 'the pending bookings',
              message: pending.status === 'failed' ? pending.message : null,
              retry: pending.retry,
            },
          ]}
        />
        <PendingBell pending={pending} onOpenBooking={vi.fn()} />
      </>
    );
  }

  it('says a failed bell read with Try again, never an empty bell, and reads it again', async () => {
    const user = userEvent.setup({ delay: null });
    let fail = true;
    backend.current = createFakeBackend({
      table: () =>
        fail
          ? { data: null, error: { message: 'Server error' } }
          : { data: [booking], error: null },
    });
    render(<Bell />);
    expect(
      await screen.findByText('Could not load the pending bookings: Server error'),
    ).toBeVisible();
    await user.click(screen.getByRole('button', { name: 'Notifications, could not be read' }));
    expect(screen.queryByText('No new appointment requests.')).toBeNull();
    fail = false;
    await user.click(screen.getAllByRole('button', { name: 'Try again' })[0]);
    await user.click(await screen.findByRole('button', { name: 'Notifications, 1 pending' }));
    expect(await screen.findByText('New Booking: Meera Iyer')).toBeVisible();
    expect(screen.queryByText(/Could not load/)).toBeNull();
  });

  it('tells an owner whose branches could not be read, with Try again', () => {
    branches.value = { branches: [], isAdmin: true, loading: false, failed: 'Server error' };
    renderFrame(() => true);
    expect(screen.getByText('Could not load the branches: Server error')).toBeVisible();
    expect(screen.getByText('Smile Dental')).toBeVisible();
  });
});
