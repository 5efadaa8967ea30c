import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OVERSCAN } from '../../foundation/ui/rowWindow';
import { DrillDownSheet, SHEET_ROW_HEIGHT } from './DrillDownSheet';
import type { SheetView } from './dashboardSheets';

const view = (rows: number): SheetView => ({
  subtitle: 'All time',
  series: [],
  format: String,
  summary: '',
  listTitle: 'Appointments',
  rows: Array.from({ length: rows }, (_, i) => ({ id: `a${i}`, title: `Visit ${i}`, detail: '' })),
  listed: rows,
  empty: 'Nothing here',
});

const props = {
  kind: 'appointments' as const,
  selection: { period: 'allTime' as const, bar: null },
  onSelection: () => {},
  onClose: () => {},
  onOpenPage: null,
};

const places = () =>
  screen.getAllByRole('listitem').map((item) => Number(item.getAttribute('aria-posinset')));

afterEach(() => vi.unstubAllGlobals());

describe('DrillDownSheet', () => {
  it('draws a long list a few dozen rows at a time, and a short one whole', () => {
    // A screen that shows the rows the overscan tops up to forty.
    vi.stubGlobal('innerHeight', (40 - 1 - OVERSCAN) * SHEET_ROW_HEIGHT);
    const { rerender } = render(<DrillDownSheet {...props} view={view(250_000)} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(40);
    rerender(<DrillDownSheet {...props} view={view(3)} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(3);
  });

  it('asks for the next page once every row read is drawn, and tells a failed read', () => {
    const onMore = vi.fn();
    const { rerender } = render(
      <DrillDownSheet {...props} view={{ ...view(30), listed: 100 }} more onMore={onMore} />,
    );
    expect(screen.getAllByRole('listitem')).toHaveLength(30);
    expect(onMore).toHaveBeenCalledTimes(1);
    rerender(<DrillDownSheet {...props} view={null} error="The server is busy." />);
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Could not read this sheet: The server is busy.',
    );
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('draws the rows scrolled to, tells their places, and reads the next page only at the end', () => {
    const onMore = vi.fn();
    const long = { ...view(100), listed: 500 };
    const { rerender } = render(<DrillDownSheet {...props} view={long} more onMore={onMore} />);
    expect(places()[0]).toBe(1);
    expect(places()).not.toContain(100);
    // The size is not known while pages remain.
    expect(screen.getAllByRole('listitem')[0]).toHaveAttribute('aria-setsize', '-1');
    expect(onMore).not.toHaveBeenCalled();

    const box = screen.getByRole('list').parentElement!;
    fireEvent.scroll(box, { target: { scrollTop: 50 * SHEET_ROW_HEIGHT } });
    expect(places()).toContain(51);
    expect(places()).not.toContain(1);
    expect(screen.getByText('Visit 50')).toBeInTheDocument();
    expect(onMore).not.toHaveBeenCalled();

    fireEvent.scroll(box, { target: { scrollTop: 100 * SHEET_ROW_HEIGHT } });
    expect(places()).toContain(100);
    expect(onMore).toHaveBeenCalledTimes(1);

    // Every row read: the size is said.
    rerender(<DrillDownSheet {...props} view={{ ...view(100), listed: 100 }} onMore={onMore} />);
    expect(screen.getAllByRole('listitem')[0]).toHaveAttribute('aria-setsize', '100');
    expect(onMore).toHaveBeenCalledTimes(1);
  });
});
