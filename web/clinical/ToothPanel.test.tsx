import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { sharedTables as fake } from './fakeTables';
import { CLOSE_DELAY_MS } from './PricedSuggestInput';
import type { ToothChartEntry } from './toothIdentity';
import { ToothPanel, type PanelTooth } from './ToothPanel';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));

const tooth16: PanelTooth = {
  key: 'adult:UR3',
  label: '16',
  name: 'UR 1st Molar',
  quadrant: 'UR',
  imageKey: '16',
};
const tooth26: PanelTooth = {
  ...tooth16,
  key: 'adult:UL6',
  label: '26',
  name: 'UL 1st Molar',
  quadrant: 'UL',
  imageKey: '26',
};

beforeEach(() => fake.reset());

describe('ToothPanel', () => {
  it('with several teeth hides the dial and leaves each tooth its findings when untouched', () => {
    const onApply = vi.fn();
    render(
      <ToothPanel
        teeth={[tooth16, tooth26]}
        records={{ [tooth16.key]: { findings: 'Deep pit' }, [tooth26.key]: { findings: 'Stain' } }}
        onApply={onApply}
        onClose={() => {}}
      />,
    );
    expect(screen.getByText('2 teeth selected')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Mesial' })).toBeNull();
    const findings = screen.getByLabelText('Add findings to all 2');
    expect(findings).toHaveProperty('value', '');
    fireEvent.focus(findings);
    fireEvent.blur(findings);
    expect(onApply).not.toHaveBeenCalled();

    fireEvent.change(findings, { target: { value: 'Plaque' } });
    fireEvent.blur(findings);
    expect(onApply).toHaveBeenCalledTimes(1);
    expect(onApply.mock.calls[0][0]({ findings: 'Deep pit' })).toEqual({ findings: 'Plaque' });
  });

  it('names one tooth with its jaw and lists its marked surfaces in dial order', () => {
    render(
      <ToothPanel
        teeth={[tooth16]}
        records={{ [tooth16.key]: { surfaces: ['D', 'M'] } }}
        onApply={() => {}}
        onClose={() => {}}
      />,
    );
    expect(screen.getByText('Tooth #16')).toBeTruthy();
    expect(screen.getByText('UR 1st Molar · Maxillary')).toBeTruthy();
    expect(screen.getByText('Mesial, Distal marked')).toBeTruthy();
  });
});

describe('ToothPanel closed with text still in its boxes', () => {
  it.each([
    ['Done', () => screen.getByRole('button', { name: 'Done' })],
    ['the close button', () => screen.getByRole('button', { name: 'Close' })],
    ['the backdrop', () => screen.getByTestId('panel-backdrop')],
  ])('stores the typed procedure and findings when closed by %s', async (_, target) => {
    const user = userEvent.setup();
    let stored: ToothChartEntry | undefined;
    const onClose = vi.fn();
    function Probe() {
      const [open, setOpen] = useState(true);
      const [records, setRecords] = useState<Record<string, ToothChartEntry>>({});
      stored = records[tooth16.key];
      return open ? (
        <ToothPanel
          teeth={[tooth16]}
          records={records}
          onApply={(change) =>
            setRecords((current) => ({
              ...current,
              [tooth16.key]: change(current[tooth16.key] ?? {}),
            }))
          }
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        />
      ) : null;
    }
    render(<Probe />);
    await user.type(screen.getByLabelText('Add findings'), 'Worn cusp');
    await user.type(screen.getByLabelText(/Procedure/), 'Custom Crown');
    await user.click(target());
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(stored).toMatchObject({
      findings: 'Worn cusp',
      procedure: 'Custom Crown',
      planStatus: 'planned',
    });
  });

  it('hands a typed procedure over once, whether its blur or the close comes first', async () => {
    vi.useFakeTimers();
    const onApply = vi.fn();
    render(<ToothPanel teeth={[tooth16]} records={{}} onApply={onApply} onClose={() => {}} />);
    const box = screen.getByLabelText(/Procedure/);
    fireEvent.change(box, { target: { value: 'Custom Crown' } });
    fireEvent.blur(box);
    await act(() => vi.advanceTimersByTimeAsync(CLOSE_DELAY_MS));
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(onApply).toHaveBeenCalledTimes(1);
    expect(onApply.mock.calls[0][0]({})).toMatchObject({ procedure: 'Custom Crown' });
    vi.useRealTimers();
  });
});

describe('What is already there', () => {
  it.each([
    ['Root Canal', 'Root canal', 9],
    ['root canal', 'Root canal', 9],
    ['Composite inlay', 'Composite inlay', 10],
  ])('shows the stored %j as %j', (procedure, shown, options) => {
    render(
      <ToothPanel
        teeth={[tooth16]}
        records={{ [tooth16.key]: { procedure, workType: 'existing' } }}
        onApply={() => {}}
        onClose={() => {}}
      />,
    );
    const choice = screen.getByLabelText(/What is already there/) as HTMLSelectElement;
    expect(choice.value).toBe(shown);
    expect(choice.options).toHaveLength(options + 1);
  });
});
