import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DrillDownSheet } from './DrillDownSheet';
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

describe('DrillDownSheet', () => {
  it('draws a long list a few dozen rows at a time, and a short one whole', () => {
    const props = {
      kind: 'appointments' as const,
      selection: { period: 'allTime' as const, bar: null },
      onSelection: () => {},
      onClose: () => {},
      onOpenPage: null,
    };
    const { rerender } = render(<DrillDownSheet {...props} view={view(250_000)} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(40);
    rerender(<DrillDownSheet {...props} view={view(3)} />);
    expect(screen.getAllByRole('listitem')).toHaveLength(3);
  });

  it('asks for the next page once every row read is drawn, and tells a failed read', () => {
    const onMore = vi.fn();
    const props = {
      kind: 'appointments' as const,
      selection: { period: 'allTime' as const, bar: null },
      onSelection: () => {},
      onClose: () => {},
      onOpenPage: null,
    };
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
});
