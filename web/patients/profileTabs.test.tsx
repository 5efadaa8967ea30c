import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CasePapersTab } from './CasePapersTab';
import { readProfileCasePaper, type ProfileCasePaper } from './profileRecords';
import type { ProfileAppointments } from './useProfileAppointments';
import { VisitsTab } from './VisitsTab';

const noop = () => undefined;
const now = new Date('2027-01-10T10:00:00');

function casePapers(...rows: Record<string, unknown>[]): ProfileCasePaper[] {
  return rows.map(readProfileCasePaper);
}

const caseTab = (papers: ProfileCasePaper[]) =>
  render(
    <CasePapersTab
      casePapers={papers}
      loading={false}
      now={now}
      onNew={null}
      onOpen={noop}
      onDelete={null}
    />,
  );

describe('the Case Papers tab', () => {
  it('draws a paper whose complaints are stored as one text beside the others', () => {
    caseTab(
      casePapers(
        { id: 'c2', visit_number: 2, chief_complaints: 'Sensitivity', created_at: null },
        { id: 'c1', visit_number: 1, chief_complaints: ['Pain'], created_at: null },
      ),
    );
    expect(screen.getByRole('heading', { name: 'Sensitivity' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Pain' })).toBeInTheDocument();
  });

  it('keeps a paper that cannot be drawn to its own card, and draws it again on Try again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const [good, odd] = casePapers(
      { id: 'c1', visit_number: 1, chief_complaints: ['Pain'] },
      { id: 'c2', visit_number: 2, chief_complaints: ['Swelling'] },
    );
    let broken = true;
    // A value the card cannot draw, as a stored row no reader foresaw might hold.
    Object.defineProperty(odd, 'visit_number', {
      get: () => (broken ? { nested: 2 } : 2),
    });
    caseTab([good, odd]);
    const cards = screen.getAllByRole('listitem');
    expect(within(cards[0]).getByRole('heading', { name: 'Pain' })).toBeInTheDocument();
    expect(within(cards[1]).getByRole('alert')).toHaveTextContent('This part could not be shown.');

    broken = false;
    await userEvent.click(within(cards[1]).getByRole('button', { name: 'Try again' }));
    expect(within(cards[1]).getByRole('heading', { name: 'Swelling' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('the Visits tab', () => {
  const visits = (appointments: ProfileAppointments) =>
    render(
      <VisitsTab
        registeredAt="2026-03-01T09:00:00Z"
        casePapers={casePapers({ id: 'c1', visit_number: 1, chief_complaints: 'Sensitivity' })}
        loading={false}
        appointments={appointments}
        booking={null}
        choices={{ search: '', order: 'newest' }}
        onChoicesChange={noop}
        onOpen={noop}
        onBook={noop}
      />,
    );

  it('says the appointments could not be read, with Try again, and never that nothing is booked', async () => {
    const retry = vi.fn();
    visits({ kind: 'failed', retry });
    const card = screen.getByRole('region', { name: 'Next Appointment' });
    expect(within(card).getByRole('alert')).toHaveTextContent(
      "Could not read this patient's appointments.",
    );
    expect(screen.queryByText(/Nothing booked/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Book appointment' })).toBeNull();
    await userEvent.click(within(card).getByRole('button', { name: 'Try again' }));
    expect(retry).toHaveBeenCalledOnce();
    // The visits themselves are still drawn.
    expect(screen.getByText('Visit #1 — Sensitivity')).toBeInTheDocument();
  });

  it.each([
    [{ kind: 'read', rows: [] } as ProfileAppointments, 'Nothing booked for this patient.'],
    [{ kind: 'loading' } as ProfileAppointments, 'Loading'],
  ])('with the appointments %j shows %s', (appointments, shown) => {
    visits(appointments);
    const card = screen.getByRole('region', { name: 'Next Appointment' });
    expect(
      within(card).queryByText(shown) ?? within(card).getByRole('status', { name: shown }),
    ).toBeInTheDocument();
  });
});
