import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PatientsPageProps } from '../foundation/shell/pageProps';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { listServer, storedPatient } from './patientListReference';
import { PatientsPage } from './PatientsPage';

const data = vi.hoisted(() => ({
  readPatient: vi.fn(),
  readPatientPlace: vi.fn(),
  readPatientAppointments: vi.fn(),
  readCasePapers: vi.fn(),
  deletePatientRow: vi.fn(),
}));
const profile = vi.hoisted(() => ({
  loadCasePapers: vi.fn(),
  loadImaging: vi.fn(),
  loadPatientDocuments: vi.fn(),
  loadPatientInvoices: vi.fn(),
  loadPatientPrescriptions: vi.fn(),
  loadPatientConsentLinks: vi.fn(),
  deleteCasePaperRow: vi.fn(),
}));
const rights = vi.hoisted(() => ({ granted: new Set<string>() }));

// The list's own reads go to the stand-in server through the backend client's `rpc`.
const backend = vi.hoisted(() => ({ rpc: vi.fn() }));
vi.mock('./patientData', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./patientData')>()),
  ...data,
}));
vi.mock('./profileData', () => profile);
vi.mock('./profileFileData', () => ({
  readClinicValues: async () => ({ clinicName: '', phone: '', reviewLink: '' }),
}));
vi.mock('../foundation/backend/backendClient', () => ({ backendClient: backend }));
// The page is tested for what it hands the workspace, not for the workspace's own reads.
vi.mock('../clinical/CasePaperWorkspace', () => ({
  CasePaperWorkspace: ({ visitNumber }: { visitNumber: number }) => (
    <div role="dialog" aria-label={`Visit #${visitNumber}`} />
  ),
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'branch', rootClinicId: 'root', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) => rights.granted.has(`${module}:${action}`),
  }),
}));
vi.mock('../foundation/security/masterPassword', () => ({
  fetchClinicSettings: async () => ({ data: null, error: null }),
  readCurrentClinicSettings: async () => ({ data: { row: null }, error: null }),
  hasMasterPassword: () => false,
  verifyMasterPassword: async () => false,
}));

const PATIENTS = [
  storedPatient({
    id: 'p1',
    name: 'Asha Rao',
    phone: '9000000001',
    created_at: '2025-02-01T00:00:00Z',
  }),
  storedPatient({
    id: 'p2',
    name: 'Bala Iyer',
    phone: '9000000002',
    created_at: '2025-01-01T00:00:00Z',
  }),
];

function props(extra: Partial<PatientsPageProps> = {}): PatientsPageProps {
  return {
    openNewOnMount: false,
    onOpenedNew: vi.fn(),
    startVisitPatientId: null,
    onStartedVisit: vi.fn(),
    urlPatientId: null,
    onProfileChange: vi.fn(),
    onNavigate: vi.fn(),
    onBookAppointment: vi.fn(),
    ...extra,
  };
}

function renderPage(extra: Partial<PatientsPageProps> = {}) {
  const given = props(extra);
  const view = render(
    <ToastProvider>
      <ConfirmProvider>
        <PatientsPage {...given} />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return { given, view };
}

beforeEach(() => {
  Object.defineProperty(window, 'innerWidth', { value: 1280, configurable: true });
  backend.rpc.mockReset();
  backend.rpc.mockImplementation(listServer({ patients: PATIENTS, appointments: [] }));
  data.readPatient.mockImplementation(async (id: string) => ({
    data: PATIENTS.find((p) => p.id === id) ?? null,
    error: null,
  }));
  data.readPatientPlace.mockImplementation(async (_root: string, patient: { id: string }) => ({
    data: PATIENTS.findIndex((p) => p.id === patient.id) + 1,
    error: null,
  }));
  data.readPatientAppointments.mockResolvedValue({ data: [], error: null });
  data.readCasePapers.mockResolvedValue({ data: [{ id: 'c1' }, { id: 'c2' }], error: null });
  for (const read of Object.values(profile)) read.mockResolvedValue({ data: [], error: null });
  rights.granted = new Set(['patients:read', 'patients:write', 'patients:edit']);
});

describe('PatientsPage', () => {
  it('offers only what the rights allow', async () => {
    const first = renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    const row = (await screen.findByText('Asha Rao')).closest('tr')!;
    expect(within(row).getByRole('button', { name: 'Edit patient' })).toBeInTheDocument();
    expect(within(row).queryByRole('button', { name: 'Delete patient' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Create Patient' })).toBeInTheDocument();

    first.view.unmount();
    rights.granted = new Set(['patients:read']);
    renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    const readOnly = (await screen.findByText('Asha Rao')).closest('tr')!;
    expect(within(readOnly).queryByRole('button', { name: 'Edit patient' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Create Patient' })).toBeNull();
  });

  it.each([['patient_list_page'], ['patient_list_summary']])(
    'says a failed %s with Try again, never as an empty clinic',
    async (failing) => {
      let down = true;
      backend.rpc.mockImplementation(
        listServer({ patients: PATIENTS, appointments: [] }, (name) => down && name === failing),
      );
      renderPage();
      fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
      expect(await screen.findByText('Could not load patients: server down')).toBeInTheDocument();
      const alert = (await screen.findByText('Could not load patients.')).closest<HTMLElement>(
        '[role="alert"]',
      )!;
      expect(screen.queryByText(/\d+ patients?$/)).toBeNull();
      expect(screen.queryByText('No patients found')).toBeNull();
      expect(screen.queryByText(/Add your first patient/)).toBeNull();

      down = false;
      fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
      expect(await screen.findByText('Bala Iyer')).toBeInTheDocument();
      expect(await screen.findByText('2 patients')).toBeInTheDocument();
      expect(screen.queryByText('Could not load patients.')).toBeNull();
    },
  );

  it('opens the form when asked to on mount', async () => {
    const { given } = renderPage({ openNewOnMount: true });
    expect(await screen.findByRole('dialog', { name: 'Create Patient' })).toBeInTheDocument();
    expect(given.onOpenedNew).toHaveBeenCalledTimes(1);
  });

  it('starts a visit numbered after the case papers read again', async () => {
    const { given } = renderPage({ startVisitPatientId: 'p2' });
    expect(await screen.findByRole('dialog', { name: 'Visit #3' })).toBeInTheDocument();
    expect(given.onProfileChange).toHaveBeenCalledWith('p2');
    expect(given.onStartedVisit).toHaveBeenCalledTimes(1);
  });

  it('follows the address to a profile, numbered by place in the whole list', async () => {
    data.readPatientAppointments.mockResolvedValue({
      data: [
        {
          id: 'a9',
          patient_id: 'p2',
          date: '2999-01-05',
          time: '10:30',
          status: 'confirmed',
          doctors: { name: 'Ravi' },
        },
      ],
      error: null,
    });
    const { given, view } = renderPage();
    view.rerender(
      <ToastProvider>
        <ConfirmProvider>
          <PatientsPage {...given} urlPatientId="p2" />
        </ConfirmProvider>
      </ToastProvider>,
    );
    expect(await screen.findByRole('heading', { name: 'Bala Iyer' })).toBeInTheDocument();
    expect(screen.getByText('#10002')).toBeInTheDocument();
    // The profile reads its own patient's appointments at the branch.
    await waitFor(() => expect(data.readPatientAppointments).toHaveBeenCalledWith('branch', 'p2'));
    expect(await screen.findByText('Dr. Ravi · Confirmed')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(given.onProfileChange).toHaveBeenLastCalledWith(null);
  });

  it('opened by its address, reads the one patient and its place; the register once the list shows', async () => {
    for (const read of Object.values(data)) read.mockClear();
    const { given, view } = renderPage({ urlPatientId: 'p2' });
    expect(await screen.findByRole('heading', { name: 'Bala Iyer' })).toBeInTheDocument();
    expect(screen.getByText('#10002')).toBeInTheDocument();
    expect(data.readPatient).toHaveBeenCalledWith('p2');
    expect(data.readPatientPlace).toHaveBeenCalledWith('root', PATIENTS[1]);
    // No more than the click path, which found the patient in the list it had read.
    expect(backend.rpc).not.toHaveBeenCalled();
    await waitFor(() => expect(data.readPatientAppointments).toHaveBeenCalledWith('branch', 'p2'));

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(given.onProfileChange).toHaveBeenLastCalledWith(null);
    view.rerender(
      <ToastProvider>
        <ConfirmProvider>
          <PatientsPage {...given} urlPatientId={null} />
        </ConfirmProvider>
      </ToastProvider>,
    );
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    expect(backend.rpc).toHaveBeenCalledWith('patient_list_summary', {});
  });

  it('opened on a patient that is not on file, reads the register and names no patient', async () => {
    for (const read of Object.values(data)) read.mockClear();
    data.readPatient.mockResolvedValue({ data: null, error: null });
    renderPage({ urlPatientId: 'p9' });
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    expect(await screen.findByText('Asha Rao')).toBeInTheDocument();
    expect(backend.rpc).toHaveBeenCalledWith('patient_list_summary', {});
  });

  it('opened on a patient whose read fails, says so with Try again, which reads it again', async () => {
    data.readPatient.mockResolvedValueOnce({ data: null, error: { message: 'Server error' } });
    renderPage({ urlPatientId: 'p9' });
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not load this patient: Server error',
    );
    expect(screen.queryByRole('tab', { name: 'All Patients' })).toBeNull();
    data.readPatient.mockResolvedValueOnce({ data: null, error: null });
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('tab', { name: 'All Patients' })).toBeInTheDocument();
  });

  it('drags a column wider and never narrower than 70 px', async () => {
    const { view } = renderPage();
    fireEvent.click(await screen.findByRole('tab', { name: 'All Patients' }));
    await screen.findByText('Asha Rao');
    const header = screen.getByRole('columnheader', { name: 'Contact' });
    const handle = header.querySelector('span[aria-hidden="true"]')!;
    const contactCol = () => view.container.querySelectorAll('col')[2] as HTMLElement;
    expect(contactCol().style.width).toBe('140px');
    fireEvent.mouseDown(handle, { clientX: 500 });
    fireEvent.mouseMove(window, { clientX: 560 });
    expect(contactCol().style.width).toBe('200px');
    fireEvent.mouseMove(window, { clientX: 0 });
    expect(contactCol().style.width).toBe('70px');
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 900 });
    expect(contactCol().style.width).toBe('70px');
  });

  it("drops a patient's answers that arrive after another patient was opened", async () => {
    const pending = new Map<string, ((answer: unknown) => void)[]>();
    const deferred = (patientId: string) =>
      new Promise((resolve) =>
        pending.set(patientId, [...(pending.get(patientId) ?? []), resolve]),
      );
    const loaders = Object.entries(profile).filter(([name]) => name.startsWith('load'));
    for (const [, read] of loaders) read.mockImplementation(deferred);
    const { given, view } = renderPage();
    const showPatient = (id: string) =>
      view.rerender(
        <ToastProvider>
          <ConfirmProvider>
            <PatientsPage {...given} urlPatientId={id} />
          </ConfirmProvider>
        </ToastProvider>,
      );
    showPatient('p1');
    await screen.findByRole('heading', { name: 'Asha Rao' });
    showPatient('p2');
    await screen.findByRole('heading', { name: 'Bala Iyer' });
    fireEvent.click(screen.getByRole('tab', { name: 'Billing' }));
    const rowsOf = (who: string) => ({
      invoices: [
        {
          id: `i-${who}`,
          invoice_number: `INV-${who}`,
          total_amount: 900,
          paid_amount: 0,
          status: 'pending',
          created_at: '2025-01-02T10:00:00Z',
        },
      ],
    });
    // A's six reads answer only now, after B is shown.
    await act(async () => {
      for (const resolve of pending.get('p1') ?? [])
        resolve({ data: rowsOf('A').invoices, error: null });
    });
    expect(screen.queryByText('INV-A')).toBeNull();
    await act(async () => {
      for (const resolve of pending.get('p2') ?? [])
        resolve({ data: rowsOf('B').invoices, error: null });
    });
    expect(await screen.findByRole('cell', { name: 'INV-B' })).toBeInTheDocument();
    expect(screen.queryByText('INV-A')).toBeNull();
  });

  it('says a list could not be read, with no figure drawn from it, until a read again succeeds', async () => {
    profile.loadPatientInvoices.mockResolvedValue({ data: null, error: { message: 'denied' } });
    renderPage({ urlPatientId: 'p1' });
    await screen.findByRole('heading', { name: 'Asha Rao' });
    fireEvent.click(screen.getByRole('tab', { name: 'Billing' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      "Could not load this patient's invoices.",
    );
    expect(screen.queryByText('No invoices yet')).toBeNull();
    expect(screen.queryByText('₹0')).toBeNull();
    expect(screen.getByText('Outstanding').parentElement).toHaveTextContent('—');

    const invoice = {
      id: 'i-1',
      invoice_number: 'INV-1',
      total_amount: 900,
      paid_amount: 0,
      status: 'pending',
      created_at: '2025-01-02T10:00:00Z',
    };
    profile.loadPatientInvoices.mockResolvedValue({ data: [invoice], error: null });
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('cell', { name: 'INV-1' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('changes tab from the send sheet without reading the lists again; a tab change reads them all', async () => {
    for (const read of Object.values(profile)) read.mockClear();
    renderPage({ urlPatientId: 'p1' });
    await screen.findByRole('heading', { name: 'Asha Rao' });
    expect(profile.loadPatientInvoices).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'WhatsApp' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Send a bill/ }));
    const sheet = screen.getByRole('dialog', { name: 'Send a bill' });
    expect(within(sheet).getByText('No invoices yet')).toBeInTheDocument();
    fireEvent.click(within(sheet).getByRole('button', { name: 'Create an invoice' }));
    expect(screen.queryByRole('dialog', { name: 'Send a bill' })).toBeNull();
    expect(screen.getByRole('tab', { name: 'Billing' })).toHaveAttribute('aria-selected', 'true');
    expect(profile.loadPatientInvoices).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole('tab', { name: 'Imaging' }));
    await screen.findByText('No imaging yet');
    for (const [name, read] of Object.entries(profile)) {
      if (name.startsWith('load')) expect(read).toHaveBeenCalledTimes(2);
    }
  });

  it.each([
    ['patients:read', false],
    ['patients:read patients:write', true],
  ])('with %s the Documents tab offers "Create Prescription": %s', async (granted, offered) => {
    rights.granted = new Set(granted.split(' '));
    renderPage({ urlPatientId: 'p1' });
    await screen.findByRole('heading', { name: 'Asha Rao' });
    fireEvent.click(screen.getByRole('tab', { name: 'Documents' }));
    const actions = await screen.findByText('Quick actions');
    expect(actions).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Create Prescription' }) !== null).toBe(offered);
  });
});
