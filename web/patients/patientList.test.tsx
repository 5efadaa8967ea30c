// The patients list of a large clinic read a page at a time from the stand-in server: what it
// shows after many pages, searched, filtered and on a day, against the whole rows.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { formatDateTime } from './patientFormat';
import { START_FILTERS } from './patientListFilters';
import {
  lastVisits,
  listServer,
  matchesFilters,
  patientPlaces,
  patientsBookedOn,
  type ListWorld,
} from './patientListReference';
import { buildSearchIndex, localDateKey, matchesSearch, type PatientRow } from './patientRecords';
import { PatientsPage } from './PatientsPage';
import { TABLE_ROW_HEIGHT } from './PatientTable';
import { LIST_PAGE, SEARCH_SETTLE_MS } from './usePatientList';

const backend = vi.hoisted(() => ({ rpc: vi.fn() }));
vi.mock('../foundation/backend/backendClient', () => ({ backendClient: backend }));
vi.mock('./profileFileData', () => ({
  readClinicValues: async () => ({ clinicName: '', phone: '', reviewLink: '' }),
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'branch', rootClinicId: 'root', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));
vi.mock('../foundation/security/masterPassword', () => ({
  fetchClinicSettings: async () => ({ data: null, error: null }),
  readCurrentClinicSettings: async () => ({ data: { row: null }, error: null }),
  hasMasterPassword: () => false,
  verifyMasterPassword: async () => false,
}));

const NOW = new Date();
const CLINIC_SIZE = 600;
const FIRST = ['Asha', 'RAVI', 'meera', 'Kiran', 'Raj', 'Bala', 'Ramesh'];

/** The patients, three made in each instant, and the branch's visits of every other one. */
function clinic(): ListWorld {
  const patients: PatientRow[] = Array.from({ length: CLINIC_SIZE }, (_, i) => ({
    id: `p${String(CLINIC_SIZE - i).padStart(5, '0')}`,
    name: `${FIRST[i % FIRST.length]} ${i}`,
    phone: `98${String(i * 37).padStart(8, '0')}`,
    age: 20 + (i % 50),
    gender: ['male', 'Male', 'female', null][i % 4],
    date_of_birth: null,
    address: `House ${i}, Pune`,
    treatment: ['Cleaning', 'RCT', null][i % 3],
    blood_group: null,
    allergies: null,
    referred_by: null,
    registered_at: i % 5 === 0 ? new Date(NOW.getTime() - i * 3_600_000 * 6).toISOString() : null,
    created_at: new Date(NOW.getTime() - Math.floor(i / 3) * 3_600_000).toISOString(),
  }));
  // Newest first, then by id: the whole list's order.
  patients.sort((a, b) =>
    a.created_at === b.created_at
      ? a.id.localeCompare(b.id)
      : (b.created_at ?? '').localeCompare(a.created_at ?? ''),
  );
  const day = (offset: number) =>
    localDateKey(new Date(NOW.getFullYear(), NOW.getMonth(), NOW.getDate() + offset));
  const appointments = patients.flatMap((patient, i) =>
    i % 2
      ? []
      : [
          {
            id: `a${i}`,
            patient_id: patient.id,
            date: day(-(i % 40)),
            time: i % 3 ? `${String(9 + (i % 8)).padStart(2, '0')}:30` : '',
            status: 'completed',
          },
          {
            id: `b${i}`,
            patient_id: patient.id,
            date: day(i % 9),
            time: '11:00',
            status: 'cancelled',
          },
        ],
  );
  return { patients, appointments };
}

let world: ListWorld;
beforeEach(() => {
  Object.defineProperty(window, 'innerWidth', { value: 1280, configurable: true });
  world = clinic();
  backend.rpc.mockReset();
  backend.rpc.mockImplementation(listServer(world));
});

function renderPage() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <PatientsPage
          openNewOnMount={false}
          onOpenedNew={vi.fn()}
          startVisitPatientId={null}
          onStartedVisit={vi.fn()}
          urlPatientId={null}
          onProfileChange={vi.fn()}
          onNavigate={vi.fn()}
          onBookAppointment={vi.fn()}
        />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

const wait = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));
// Past the search box's settling time.
const settle = () => wait(SEARCH_SETTLE_MS + 50);

/**
 * The list as it is shown: scrolled to its end until no page is left, then walked from the top,
 * each drawn row as its number, its name and its last visit.
 */
async function shownList(): Promise<string[]> {
  const table = await screen.findByRole('table');
  const box = table.parentElement!;
  // The count is -1 while pages remain, and the whole count once the last page is read.
  const held = () => Number(table.getAttribute('aria-rowcount')) - 1;
  for (let pages = 0; held() < 0; pages++) {
    if (pages > 1000) throw new Error('the list never read its last page');
    fireEvent.scroll(box, { target: { scrollTop: Number.MAX_SAFE_INTEGER } });
    await wait(0);
  }
  const rows = new Map<number, string>();
  for (let top = 0; top <= held() * TABLE_ROW_HEIGHT; top += 24 * TABLE_ROW_HEIGHT) {
    fireEvent.scroll(box, { target: { scrollTop: top } });
    for (const row of table.querySelectorAll('tbody tr[aria-rowindex]')) {
      const cells = row.querySelectorAll('td');
      const name = cells[1].querySelector('.font-medium')?.textContent;
      rows.set(
        Number(row.getAttribute('aria-rowindex')),
        `${cells[0].textContent} ${name} ${cells[cells.length - 2].textContent}`,
      );
    }
  }
  return [...rows.entries()].sort(([a], [b]) => a - b).map(([, row]) => row);
}

/** What the list should show: `pick`'s patients in the whole list's order, numbered by place. */
function expected(pick: (patient: PatientRow) => boolean): string[] {
  const places = patientPlaces(world.patients);
  const latest = lastVisits(world.appointments);
  return world.patients.filter(pick).map((patient) => {
    const visit = latest.get(patient.id);
    return `1000${places.get(patient.id)} ${patient.name} ${visit ? formatDateTime(visit) : 'No visits yet'}`;
  });
}

const pageReads = () =>
  backend.rpc.mock.calls.filter(([name]) => name === 'patient_list_page').map(([, args]) => args);

// Each case draws the list a screen at a time from its top to its end.
describe('the patients list of a large clinic', { timeout: 120_000 }, () => {
  it('reads the All tab a page at a time as it scrolls, and shows every row as the whole list has it', async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    expect(await screen.findByText(`${CLINIC_SIZE} patients`)).toBeInTheDocument();
    const rows = await shownList();
    expect(rows).toEqual(expected(() => true));
    // The Today's tab's first page and then the All tab's, page after page: never the whole list.
    const all = pageReads().filter((args) => args.p_day === null);
    expect(all).toHaveLength(CLINIC_SIZE / LIST_PAGE + 1);
    expect(all.every((args) => args.p_limit === LIST_PAGE)).toBe(true);
    // Each page after the first numbers on from the place of the last row held.
    expect(all.slice(1).map((args) => args.p_after_place)).toEqual(
      Array.from({ length: CLINIC_SIZE / LIST_PAGE }, (_, i) => (i + 1) * LIST_PAGE),
    );
  });

  it.each([
    ['a name, letter case aside', 'ra 1'],
    ['a phone', '0037'],
  ])('asks the server for a search by %s and numbers its rows by their place', async (_, text) => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    await screen.findByText(`${CLINIC_SIZE} patients`);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search patients' }), {
      target: { value: text },
    });
    await settle();
    const index = new Map(buildSearchIndex(world.patients).map((entry) => [entry.patient, entry]));
    const rows = await shownList();
    expect(rows.length).toBeGreaterThan(0);
    expect(rows).toEqual(expected((patient) => matchesSearch(index.get(patient)!, text)));
  });

  it('asks the server for the applied filters', async () => {
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    await screen.findByText(`${CLINIC_SIZE} patients`);
    fireEvent.click(screen.getByRole('button', { name: /Filters/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Last 30 days' }));
    fireEvent.change(screen.getByLabelText('Gender'), { target: { value: 'male' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    const filters = { ...START_FILTERS, registeredPreset: 'last30' as const, genderFilter: 'male' };
    const rows = await shownList();
    expect(rows.length).toBeGreaterThan(0);
    expect(rows).toEqual(expected((patient) => matchesFilters(patient, filters, new Date())));
  });

  it("shows the Today's tab's patients of the picked day once each, whatever the status", async () => {
    renderPage();
    const today = patientsBookedOn(world.appointments, localDateKey(new Date()));
    const rows = await shownList();
    expect(rows.length).toBe(today.size);
    expect(rows).toEqual(expected((patient) => today.has(patient.id)));
  });
});
