import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { backendClient } from '../../foundation/backend/backendClient';
import { SHEET_PAGE, type SheetArgs } from './dashboardSheets';
import { fakeDashboardSheet, type DashboardLists } from './fakeDashboardSheet';
import { useSheetData } from './useSheetData';

// Saturday 15 June 2030, 10:00 local time; 120 appointments, one a day back from today.
const now = new Date(2030, 5, 15, 10, 0);
const pad = (n: number) => String(n).padStart(2, '0');
const lists: DashboardLists = {
  patients: [],
  invoices: [],
  appointments: Array.from({ length: 120 }, (_, i) => {
    const day = new Date(2030, 5, 15 - i);
    return {
      id: `a${pad(Math.floor(i / 100))}${pad(i % 100)}`,
      date: `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`,
      time: '10:00',
      status: i % 10 === 0 ? 'no_show' : 'completed',
      patients: { name: `Patient ${i}` },
    };
  }),
};

function serveFrom(data: DashboardLists) {
  return vi.spyOn(backendClient, 'rpc').mockImplementation(async (_name, raw) => {
    const { p_offset, p_limit, p_figures, ...args } = raw as unknown as SheetArgs & {
      p_offset: number;
      p_limit: number;
      p_figures: boolean;
    };
    const answer = fakeDashboardSheet(data, args, p_offset, p_limit);
    return { data: p_figures ? answer : { rows: answer.rows }, error: null } as never;
  });
}

describe('useSheetData', () => {
  it('reads the figures with the first page, then a page at a time until the list ends', async () => {
    const rpc = serveFrom(lists);
    const { result } = renderHook(() =>
      useSheetData('appointments', { period: 'allTime', bar: null }, now, lists),
    );
    await waitFor(() => expect(result.current.view).not.toBeNull());
    expect(rpc).toHaveBeenCalledTimes(1);
    expect(rpc.mock.calls[0][1]).toMatchObject({
      p_offset: 0,
      p_limit: SHEET_PAGE,
      p_figures: true,
    });
    expect(result.current.view?.subtitle).toBe('120');
    expect(result.current.view?.rows).toHaveLength(SHEET_PAGE);

    for (const expected of [100, 120]) {
      act(() => {
        result.current.loadMore();
        result.current.loadMore(); // asked twice while it runs: read once
      });
      await waitFor(() => expect(result.current.view?.rows).toHaveLength(expected));
    }
    expect(rpc.mock.calls.map((call) => (call[1] as { p_offset: number }).p_offset)).toEqual([
      0, 50, 100,
    ]);
    expect(rpc.mock.calls[2][1]).toMatchObject({ p_figures: false });
    const ids = result.current.view?.rows.map((row) => row.id) ?? [];
    expect(new Set(ids).size).toBe(120);
    expect(result.current.more).toBe(false);
    act(() => result.current.loadMore());
    expect(rpc).toHaveBeenCalledTimes(3);
  });

  it('reads again for a new period, and tells a failed read rather than drawing it empty', async () => {
    const rpc = serveFrom(lists);
    const { result, rerender } = renderHook(
      ({ period }: { period: 'allTime' | 'today' }) =>
        useSheetData('appointments', { period, bar: null }, now, lists),
      { initialProps: { period: 'allTime' } },
    );
    await waitFor(() => expect(result.current.view?.subtitle).toBe('120'));
    rerender({ period: 'today' });
    expect(result.current.view).toBeNull();
    await waitFor(() => expect(result.current.view?.subtitle).toBe('1'));
    expect(rpc.mock.calls[1][1]).toMatchObject({ p_from: '2030-06-15', p_until: '2030-06-16' });

    rpc.mockResolvedValue({ data: null, error: { message: 'The server is busy.' } } as never);
    rerender({ period: 'allTime' });
    await waitFor(() => expect(result.current.error).toBe('The server is busy.'));
    expect(result.current.view).toBeNull();
  });
});
