import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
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
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger).toHaveAttribute('aria-expanded', 'false');
  });
});
