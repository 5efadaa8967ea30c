import { beforeEach, describe, expect, it, vi } from 'vitest';
import { loadAppointments, loadTeamCounts } from './appointmentsData';
import { firstLoadedDay } from './calendarModel';
import { sharedFake as fake } from './fakeBackend';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeBackend')).sharedFake.client,
}));

beforeEach(() => {
  fake.calls.length = 0;
});

describe('the calendar reads', () => {
  it('reads the appointments from the first loaded day on, oldest first', async () => {
    fake.answer(() => ({ body: [{ id: 'a1', date: '2030-06-01' }] }));
    expect(await loadAppointments('c1', '2030-05-26')).toEqual([{ id: 'a1', date: '2030-06-01' }]);
    const params = fake.calls[0].params;
    expect(params.get('clinic_id')).toBe('eq.c1');
    expect(params.get('date')).toBe('gte.2030-05-26');
    expect(params.get('order')).toBe('date.asc');
  });

  it('has the server count each doctor and the unassigned, leaving out pending online bookings', async () => {
    const totals: Record<string, string> = {
      'eq.d1': '0-0/12',
      'eq.d2': '*/0',
      'is.null': '0-0/3',
    };
    fake.answer((call) => ({
      body: [],
      headers: { 'Content-Range': totals[call.params.get('doctor_id') ?? ''] },
    }));
    const counts = await loadTeamCounts('c1', ['d1', 'd2']);
    expect([...counts]).toEqual([
      ['d1', 12],
      ['unassigned', 3],
    ]);
    for (const call of fake.calls) {
      expect(call.method).toBe('HEAD');
      expect(call.params.get('clinic_id')).toBe('eq.c1');
      expect(call.params.get('or')).toBe('(status.neq.pending,source.neq.online,source.is.null)');
    }
  });

  it.each([
    ['a month ahead: from today', new Date(2030, 6, 20), '2030-06-15'],
    ['this month: from its grid', new Date(2030, 5, 20), '2030-05-26'],
    ['a month back: from its grid', new Date(2030, 4, 3), '2030-04-28'],
  ])('loads %s', (_name, shown, first) => {
    const day = firstLoadedDay(shown, new Date(2030, 5, 15, 10));
    const key = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
    expect(key).toBe(first);
  });
});
