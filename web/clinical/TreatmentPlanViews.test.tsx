import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { PlanViewProps } from './planViewProps';
import { RemovePlanItemDialog } from './RemovePlanItemDialog';
import { TreatmentPlanBoard } from './TreatmentPlanBoard';
import { TreatmentPlanTable } from './TreatmentPlanTable';
import type { TreatmentPlanItem } from './treatmentPlan';

const priced: TreatmentPlanItem = {
  id: 'tooth:adult:UR3',
  source: 'tooth',
  label: '#16',
  procedure: 'Crown',
  procedureFee: 4000,
  procedureQty: 1,
  planStatus: 'in_progress',
  diagnosis: 'Fracture',
};
const free: TreatmentPlanItem = {
  id: 'soft_tissue:tongue',
  source: 'soft_tissue',
  label: 'Tongue',
  procedure: 'Review',
  procedureQty: 1,
  planStatus: 'completed',
};

function props(): PlanViewProps {
  return {
    items: [priced, free],
    dentistName: 'Clinic Dentist',
    visitDate: '05 Mar 2025',
    onStatusChange: vi.fn(),
    onQtyChange: vi.fn(),
    onEdit: vi.fn(),
    onDelete: vi.fn(),
  };
}

const money = (n: number) => `₹${n.toLocaleString()}`;

describe('the plan views', () => {
  it('the table shows labels without "#", "—" for no fee, and never goes below 1', () => {
    const p = props();
    render(<TreatmentPlanTable {...p} />);
    const [, tooth, region] = screen.getAllByRole('row');
    expect(within(tooth).getByRole('cell', { name: '16' })).toBeTruthy();
    expect(within(region).getByText('—')).toBeTruthy();
    expect(within(region).getByText('Not recorded')).toBeTruthy();
    expect(within(region).getAllByText(money(0))).toHaveLength(1);
    fireEvent.click(within(tooth).getByRole('button', { name: 'Less of Crown' }));
    expect(p.onQtyChange).toHaveBeenCalledWith(priced, 1);
    fireEvent.click(within(region).getByRole('checkbox'));
    expect(p.onStatusChange).toHaveBeenCalledWith(free, 'planned');
    expect(screen.getByText('2 procedures · 1 completed')).toBeTruthy();
    expect(screen.getAllByText(money(4000)).length).toBeGreaterThan(1);
  });

  it('the board moves an item to the other two statuses; a completed card has no moves', () => {
    const p = props();
    render(<TreatmentPlanBoard {...p} />);
    const progress = screen.getByRole('region', { name: 'In Progress' });
    const done = screen.getByRole('region', { name: 'Completed' });
    expect(
      within(screen.getByRole('region', { name: 'Planned' })).getByText('No items'),
    ).toBeTruthy();
    expect(within(progress).getAllByText('CD')).toHaveLength(1);
    expect(within(done).queryByText('Qty')).toBeNull();
    expect(within(done).queryByRole('button', { name: 'Planned' })).toBeNull();
    fireEvent.click(within(progress).getByRole('button', { name: 'Complete' }));
    expect(p.onStatusChange).toHaveBeenCalledWith(priced, 'completed');
    fireEvent.click(within(progress).getByRole('button', { name: 'Planned' }));
    expect(p.onStatusChange).toHaveBeenLastCalledWith(priced, 'planned');
  });

  it.each([
    [priced, 'Crown on tooth 16 will be taken off the treatment plan.'],
    [free, 'Review on Tongue will be taken off the treatment plan.'],
  ])('the removal question names the place', (item, text) => {
    render(<RemovePlanItemDialog item={item} onConfirm={vi.fn()} onCancel={vi.fn()} />);
    expect(screen.getByRole('alertdialog').textContent).toContain(text);
  });
});
