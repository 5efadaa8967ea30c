import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { sharedTables as fake } from './fakeTables';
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
