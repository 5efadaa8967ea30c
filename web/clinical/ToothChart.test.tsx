import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { sharedTables as fake } from './fakeTables';
import { ToothChart } from './ToothChart';
import type { Dentition, ToothChartEntry } from './toothIdentity';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));

/** The chart with its host's state, as the workspace keeps it. */
function Host({
  openKey = null,
  onHandled = () => {},
  compact = false,
  data = {},
}: {
  openKey?: string | null;
  onHandled?: () => void;
  compact?: boolean;
  data?: Record<string, ToothChartEntry>;
}) {
  const [arch, setArch] = useState<Dentition>('adult');
  const [key, setKey] = useState(openKey);
  return (
    <ToothChart
      arch={arch}
      onArchChange={setArch}
      numbering="fdi"
      data={data}
      openToothKey={key}
      onOpenToothHandled={() => {
        setKey(null);
        onHandled();
      }}
      compact={compact}
    />
  );
}

beforeEach(() => fake.reset());

describe('ToothChart', () => {
  it('opens a tooth of the other dentition after switching to it', async () => {
    const onHandled = vi.fn();
    render(<Host openKey="child:UL3" onHandled={onHandled} />);
    expect(await screen.findByText('Tooth #63')).toBeTruthy();
    expect(screen.getByText('UL Canine · Maxillary')).toBeTruthy();
    expect(onHandled).toHaveBeenCalledTimes(1);
  });

  it('clears a key that names no tooth without opening anything', () => {
    const onHandled = vi.fn();
    render(<Host openKey="child:UR7" onHandled={onHandled} />);
    expect(onHandled).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Tooth 55' })).toBeTruthy();
  });

  it('keeps permanent teeth picked while the child chart shows, and shows them again after', () => {
    render(<Host />);
    fireEvent.click(screen.getByRole('button', { name: 'Select multiple' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tooth 18' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tooth 17' }));
    expect(screen.getByText('2 teeth selected')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Child' }));
    expect(screen.getByText(/Tap each tooth to pick it/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Adult' }));
    expect(screen.getByRole('button', { name: 'Done · 2 teeth' })).toBeTruthy();
  });

  it('in compact form shows statuses but takes no tap', () => {
    render(<Host compact data={{ 'adult:UR3': { status: 'root_canal' } }} />);
    expect(screen.queryByRole('button', { name: /^Tooth / })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Select multiple' })).toBeNull();
    expect(screen.getByTitle('Tooth 16 (molar) — root canal')).toBeTruthy();
    expect(document.querySelector('[data-status="root_canal"]')).not.toBeNull();
  });
});
