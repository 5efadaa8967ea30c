import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { sharedTables as fake } from './fakeTables';
import type { RegionExamEntry } from './regionExam';
import { SoftTissueExamPanel, TmjExamPanel } from './RegionExamPanel';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));

beforeEach(() => fake.reset());

type PanelKind = 'soft tissue' | 'jaw joint';

/** One panel over an entry it keeps, as the case paper does; `stored` reads what was handed over. */
function renderPanel(kind: PanelKind, start?: RegionExamEntry) {
  const result: { stored: RegionExamEntry | undefined; closed: boolean } = {
    stored: start,
    closed: false,
  };
  function Host() {
    const [entry, setEntry] = useState<RegionExamEntry | undefined>(start);
    const [open, setOpen] = useState(true);
    result.stored = entry;
    result.closed = !open;
    if (!open) return null;
    const props = { label: 'Palate', entry, onSave: setEntry, onClose: () => setOpen(false) };
    return kind === 'soft tissue' ? (
      <SoftTissueExamPanel regionKey="palate" {...props} />
    ) : (
      <TmjExamPanel side="left" {...props} />
    );
  }
  render(
    <ToastProvider>
      <Host />
    </ToastProvider>,
  );
  return result;
}

describe('examination panel with text still in its boxes', () => {
  it.each<PanelKind>(['soft tissue', 'jaw joint'])(
    'the %s panel stores the typed diagnosis and procedure on Save before saying so',
    async (kind) => {
      const user = userEvent.setup();
      const result = renderPanel(kind);
      await user.type(screen.getByLabelText('Diagnosis'), 'Torus palatinus');
      await user.type(screen.getByLabelText('Procedure'), 'Excision');
      await user.click(screen.getByRole('button', { name: 'Save' }));
      expect(result.closed).toBe(true);
      expect(result.stored).toMatchObject({
        diagnosis: 'Torus palatinus',
        procedure: 'Excision',
        planStatus: 'planned',
      });
      expect(screen.getByText('Findings saved.')).toBeTruthy();
    },
  );

  it.each([
    ['the close button', () => screen.getByRole('button', { name: 'Close' })],
    ['the backdrop', () => screen.getByTestId('panel-backdrop')],
  ])('stores the typed diagnosis when closed by %s', async (_, target) => {
    const user = userEvent.setup();
    const result = renderPanel('soft tissue', { status: 'normal', notes: 'Seen' });
    await user.type(screen.getByLabelText('Diagnosis'), 'Torus palatinus');
    await user.click(target());
    expect(result.closed).toBe(true);
    expect(result.stored).toMatchObject({
      status: 'normal',
      notes: 'Seen',
      diagnosis: 'Torus palatinus',
    });
  });

  it('leaves an untouched entry as it was when closed', async () => {
    const user = userEvent.setup();
    const start = { status: 'normal' };
    const result = renderPanel('jaw joint', start);
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(result.closed).toBe(true);
    expect(result.stored).toBe(start);
  });
});
