import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MyPatientsPage } from './MyPatientsPage';
import { formatVisitDate, visitCard } from './visitCards';

const data = vi.hoisted(() => ({
  readReadablePatients: vi.fn(),
  readPatientVisits: vi.fn(),
  countCasePapers: vi.fn(),
}));
vi.mock('./patientData', () => data);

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
    data.readReadablePatients.mockResolvedValue({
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
    render(
      <MyPatientsPage
        startVisitPatientId={null}
        onStartedVisit={() => undefined}
        viewProfilePatientId={null}
        onViewedProfile={() => undefined}
      />,
    );
    fireEvent.click(await screen.findByRole('button', { name: /Asha/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: /Bala/ }));
    await screen.findByText('Jan 2, 2025');
    answerFirst({ data: [{ id: 'a1', date: '2025-09-09', status: 'pending' }], error: null });
    await waitFor(() => expect(screen.queryByText('Sep 9, 2025')).toBeNull());
    expect(screen.getByRole('dialog', { name: 'Bala' })).toBeInTheDocument();
    expect(screen.queryByText('Age 0')).toBeNull();
  });
});
