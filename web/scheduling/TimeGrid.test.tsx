import { act, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { addDays, weekDays, type Appointment } from './calendarModel';
import { toLocalDateKey } from './slotEngine';
import { BLOCKS_PER_STEP, TimeGrid } from './TimeGrid';

// A busy week far back: 951 appointments over seven days, many at the same times.
const days = weekDays(new Date(2025, 2, 12));
const week: Appointment[] = Array.from({ length: 951 }, (_, i) => ({
  id: `a${i}`,
  patient_id: `p${i}`,
  doctor_id: null,
  date: toLocalDateKey(addDays(days[0], i % 7)),
  time: `${String(9 + (i % 10)).padStart(2, '0')}:00`,
  duration_minutes: 30,
  status: 'completed',
  source: null,
  notes: null,
  patients: { name: `Patient ${i}`, phone: null },
}));

/** Runs the drawing's steps, each timer set by the drawing before it. */
function drawSteps() {
  for (let step = 0; step * BLOCKS_PER_STEP < week.length; step++)
    act(() => vi.runOnlyPendingTimers());
}

describe('TimeGrid', () => {
  afterEach(() => vi.useRealTimers());

  it('draws a busy week a step of blocks at a time, and counts every one from the start', () => {
    // The steps' timers run when the case says, however slow the machine.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const byDay = (day: Date) => week.filter((a) => a.date === toLocalDateKey(day));
    const grid = {
      today: new Date(),
      hours: null,
      doctors: [],
      appointmentsOf: byDay,
      onCellClick: vi.fn(),
      onAppointmentClick: vi.fn(),
    };
    const { rerender } = render(<TimeGrid days={days} {...grid} />);
    expect(screen.getAllByTestId('appointment-block')).toHaveLength(BLOCKS_PER_STEP);
    expect(screen.getAllByText(/ appts$/).map((label) => label.textContent)).toEqual(
      days.map((day) => `${byDay(day).length} appts`),
    );
    drawSteps();
    expect(screen.getAllByTestId('appointment-block')).toHaveLength(951);
    // Drawn in order: the last day's last block (944) is on top of its column.
    const lastColumn = screen.getAllByTestId('appointment-block').at(-1)!;
    expect(within(lastColumn).getByText('Patient 944')).toBeVisible();

    // A reload of the same days draws them whole at once; another week starts a step again.
    rerender(<TimeGrid days={days} {...grid} appointmentsOf={(day) => [...byDay(day)]} />);
    expect(screen.getAllByTestId('appointment-block')).toHaveLength(951);
    const next = weekDays(addDays(days[0], 7));
    rerender(
      <TimeGrid
        days={next}
        {...grid}
        appointmentsOf={(day) => byDay(addDays(day, -7)).map((a) => ({ ...a, id: `n${a.id}` }))}
      />,
    );
    expect(screen.getAllByTestId('appointment-block')).toHaveLength(BLOCKS_PER_STEP);
    drawSteps();
    expect(screen.getAllByTestId('appointment-block')).toHaveLength(951);
  }, 60_000);
});

describe('a stored time the grid cannot place', () => {
  it.each([
    ['25:99', 'Time unreadable ("25:99")'],
    ['half past nine', 'Time unreadable ("half past nine")'],
    [null, 'No time set'],
  ])('lists the appointment at %s on its day, as stored, beside the day count', (time, said) => {
    const day = new Date(2025, 2, 12);
    const odd: Appointment = { ...week[0], id: 'odd', date: toLocalDateKey(day), time };
    const placed: Appointment = { ...week[1], id: 'placed', date: toLocalDateKey(day) };
    render(
      <TimeGrid
        days={[day]}
        today={day}
        hours={null}
        doctors={[]}
        appointmentsOf={() => [odd, placed]}
        onCellClick={vi.fn()}
        onAppointmentClick={vi.fn()}
      />,
    );
    expect(screen.getByText('2 appts')).toBeInTheDocument();
    expect(screen.getByTestId('unplaced-appointment')).toHaveTextContent(`${said} Patient 0`);
    expect(screen.getAllByTestId('appointment-block').map((b) => b.textContent)).toEqual([
      expect.stringContaining('Patient 1'),
    ]);
  });
});
