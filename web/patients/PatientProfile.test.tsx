import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { PatientProfile, type PatientProfileProps } from './PatientProfile';
import type { PatientRow } from './patientRecords';

const noop = () => undefined;
const props: PatientProfileProps = {
  patient: {
    id: 'p1',
    name: 'Asha Rao',
    phone: '9876543210',
    age: 30,
    gender: 'female',
  } as PatientRow,
  shownNumber: 'P-1',
  narrow: false,
  tab: 'overview',
  lastVisit: null,
  appointments: { kind: 'read', rows: [] },
  nextBookingDate: null,
  totalDue: 0,
  onTab: noop,
  onBack: noop,
  onCall: noop,
  onEdit: noop,
  onDelete: null,
  whatsapp: [
    { label: 'Send a bill', narrowLabel: 'Bill', line: 'The latest bill', onChoose: noop },
  ],
  onPrintFile: noop,
  children: null,
};

describe('PatientProfile menus', () => {
  it.each(['WhatsApp', 'More actions'])('the %s menu closes with Escape', async (name) => {
    const user = userEvent.setup({ delay: null });
    render(<PatientProfile {...props} />);
    const trigger = screen.getByRole('button', { name });
    await user.click(trigger);
    expect(screen.getByRole('menu', { name })).toBeInTheDocument();
    await user.keyboard('{Tab}');
    expect(screen.getAllByRole('menuitem')).toContain(document.activeElement);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger).toHaveAttribute('aria-expanded', 'false');
    await waitFor(() => expect(trigger).toHaveFocus());
  });

  it('gives focus back to the menu button after a choice', async () => {
    const user = userEvent.setup({ delay: null });
    render(<PatientProfile {...props} />);
    const trigger = screen.getByRole('button', { name: 'WhatsApp' });
    await user.click(trigger);
    await user.click(screen.getByRole('menuitem', { name: /Send a bill/ }));
    expect(screen.queryByRole('menu')).toBeNull();
    await waitFor(() => expect(trigger).toHaveFocus());
  });
});

describe('PatientProfile next appointment tile', () => {
  it.each([
    [{ kind: 'read', rows: [] }, null, 'Not booked'],
    [{ kind: 'read', rows: [] }, '2027-02-03', '3 Feb 2027'],
    [{ kind: 'loading' }, null, '…'],
  ] as const)(
    'with the appointments %j and the next date %s, shows what is known',
    (appointments, date, shown) => {
      render(<PatientProfile {...props} appointments={appointments} nextBookingDate={date} />);
      expect(screen.getByText('Next Appointment').parentElement).toHaveTextContent(shown);
    },
  );

  it('says the appointments could not be read, with Try again, never "Not booked"', async () => {
    const retry = vi.fn();
    render(<PatientProfile {...props} appointments={{ kind: 'failed', retry }} />);
    const tile = screen.getByRole('alert');
    expect(tile).toHaveTextContent('Next AppointmentCould not read');
    expect(screen.queryByText('Not booked')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(retry).toHaveBeenCalledOnce();
  });
});
