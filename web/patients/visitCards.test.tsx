import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { MyPatientsPageProps } from '../foundation/shell/pageProps';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { MyPatientsPage } from './MyPatientsPage';
import { formatVisitDate, visitCard } from './visitCards';

const data = vi.hoisted(() => ({
  readReadablePatientsPage: vi.fn(),
  countReadablePatients: vi.fn(),
  readPatient: vi.fn(),
  readPatientVisits: vi.fn(),
  countCasePapers: vi.fn(),
}));
vi.mock('./patientData', () => data);
beforeEach(() => Object.values(data).forEach((read) => read.mockReset()));

const renderPage = (props: Partial<MyPatientsPageProps> = {}) =>
  render(
    <ToastProvider>
      <MyPatientsPage
        startVisitPatientId={null}
        onStartedVisit={() => undefined}
        viewProfilePatientId={null}
        onViewedProfile={() => undefined}
        {...props}
      />
    </ToastProvider>,
  );

describe('visit cards', () => {
  it('show the procedure, its price, the medicines and each invoice balance', () => {
    const card = visitCard(
      {
        id: 'a1',
        date: '2025-03-05',
        status: 'no_show',
        treatments: [
          { procedure_name: 'Root canal', procedure_price: 4500.5, notes: 'Upper left' },
          { procedure_name: 'Ignored' },
        ],
        prescriptions: [{ medications: [{ medicine: 'Amoxicillin' }, { medicine: 'Ibuprofen' }] }],
        invoices: [
          { total_amount: 1500, paid_amount: 1500 },
          { total_amount: '125000', paid_amount: 'n/a' },
          { total_amount: 800, paid_amount: 300 },
        ],
      },
      0,
    );
    expect(card).toMatchObject({
      date: 'Mar 5, 2025',
      status: 'No_show',
      procedure: 'Root canal',
      price: ' — ₹4,500.5',
      notes: 'Upper left',
      medicines: 'Amoxicillin, Ibuprofen',
      invoices: ['₹1,500 — Paid in Full', '₹1,25,000 — Bal ₹1,25,000', '₹800 — Bal ₹500'],
    });
  });

  it('leave out a price of 0 and lines with nothing to show', () => {
    const card = visitCard(
      {
        date: 'soon',
        status: 'pending',
        treatments: [{ procedure_name: 'Check', procedure_price: 0 }],
      },
      3,
    );
    expect(card).toMatchObject({
      key: '3',
      date: 'soon',
      procedure: 'Check',
      price: null,
      medicines: null,
      invoices: [],
    });
    expect(formatVisitDate('2025-12-31')).toBe('Dec 31, 2025');
  });
});

describe('the My Patients sheet', () => {
  it('drops the visits of a patient whose sheet was closed and replaced', async () => {
    data.countReadablePatients.mockResolvedValue({ data: 2, error: null });
    data.readReadablePatientsPage.mockResolvedValue({
      data: [
        { id: 'p1', name: 'Asha', phone: '9000000001', age: 30 },
        { id: 'p2', name: 'Bala', phone: '9000000002', age: 0 },
      ],
      error: null,
    });
    let answerFirst: (value: unknown) => void = () => undefined;
    data.readPatientVisits.mockImplementation((id: string) =>
      id === 'p1'
        ? new Promise((resolve) => (answerFirst = resolve))
        : Promise.resolve({
            data: [{ id: 'b1', date: '2025-01-02', status: 'completed' }],
            error: null,
          }),
    );
    renderPage();
    fireEvent.click(await screen.findByRole('button', { name: /Asha/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: /Bala/ }));
    await screen.findByText('Jan 2, 2025');
    answerFirst({ data: [{ id: 'a1', date: '2025-09-09', status: 'pending' }], error: null });
    await waitFor(() => expect(screen.queryByText('Sep 9, 2025')).toBeNull());
    expect(screen.getByRole('dialog', { name: 'Bala' })).toBeInTheDocument();
    expect(screen.queryByText('Age 0')).toBeNull();
  });

  it('reads the list a page at a time by name, the next from the last row held', async () => {
    const named = (i: number) => ({ id: `p${i}`, name: `Patient ${String(i).padStart(3, '0')}` });
    data.countReadablePatients.mockResolvedValue({ data: 70, error: null });
    data.readReadablePatientsPage.mockImplementation(
      async (_search: string, start: { id: string } | null, limit: number) => {
        const from = start ? Number(start.id.slice(1)) + 1 : 0;
        return {
          data: Array.from({ length: Math.min(limit, 70 - from) }, (_, k) => named(from + k)),
          error: null,
        };
      },
    );
    renderPage();
    await screen.findByText('70 total patients');
    await screen.findByRole('button', { name: /Patient 000/ });
    expect(data.readReadablePatientsPage).toHaveBeenCalledTimes(1);
    expect(data.readReadablePatientsPage).toHaveBeenLastCalledWith('', null, 50);
    const box = screen.getByRole('list', { name: 'Patients' }).parentElement!;
    fireEvent.scroll(box, { target: { scrollTop: 49 * 72 } });
    await waitFor(() => expect(data.readReadablePatientsPage).toHaveBeenCalledTimes(2));
    expect(data.readReadablePatientsPage).toHaveBeenLastCalledWith('', named(49), 50);
    await screen.findByRole('button', { name: /Patient 069/ });
  });

  it('says a failed read with Try again, never as no patients or no visits', async () => {
    data.countReadablePatients.mockResolvedValue({ data: 1, error: null });
    data.readReadablePatientsPage.mockResolvedValueOnce({
      data: null,
      error: { message: 'The server is busy.' },
    });
    data.readPatientVisits.mockResolvedValueOnce({
      data: null,
      error: { message: 'The server is busy.' },
    });
    renderPage();
    const notice = await screen.findByRole('alert');
    expect(notice).toHaveTextContent('Could not load patients.');
    expect(screen.queryByText('No patients found')).toBeNull();

    data.readReadablePatientsPage.mockResolvedValue({
      data: [{ id: 'p1', name: 'Asha', phone: '9000000001', age: 30 }],
      error: null,
    });
    fireEvent.click(within(notice).getByRole('button', { name: 'Try again' }));
    fireEvent.click(await screen.findByRole('button', { name: /Asha/ }));
    const sheet = screen.getByRole('dialog', { name: 'Asha' });
    expect(await within(sheet).findByRole('alert')).toHaveTextContent('Could not load the visits.');
    expect(within(sheet).queryByText('No visits yet')).toBeNull();
    data.readPatientVisits.mockResolvedValue({
      data: [{ id: 'a1', date: '2025-01-02', status: 'completed' }],
      error: null,
    });
    fireEvent.click(within(sheet).getByRole('button', { name: 'Try again' }));
    await within(sheet).findByText('Jan 2, 2025');
  });

  it('opens a handed-over patient that no page read yet, read by id', async () => {
    data.countReadablePatients.mockResolvedValue({ data: 500, error: null });
    data.readReadablePatientsPage.mockResolvedValue({
      data: [{ id: 'p1', name: 'Asha', phone: '9000000001', age: 30 }],
      error: null,
    });
    data.readPatient.mockResolvedValue({
      data: { id: 'p400', name: 'Zeenat', phone: '9000000400', age: 41 },
      error: null,
    });
    data.readPatientVisits.mockResolvedValue({ data: [], error: null });
    const onViewedProfile = vi.fn();
    renderPage({ viewProfilePatientId: 'p400', onViewedProfile });
    const sheet = await screen.findByRole('dialog', { name: 'Zeenat' });
    await within(sheet).findByText('No visits yet');
    expect(data.readPatient).toHaveBeenCalledWith('p400');
    expect(onViewedProfile).toHaveBeenCalledTimes(1);
  });
});
