import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { ClinicDetailsPage } from './ClinicDetailsPage';
import { ControlCenter } from './ControlCenter';

const backend = vi.hoisted(() => ({
  answer: (_query: unknown): unknown => ({ data: [], error: null }),
  queries: [] as unknown[],
}));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({ table: (query) => backend.answer(query) as Answer });
  backend.queries = fake.queries;
  return { backendClient: fake.client };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));
vi.mock('./ClinicMap', () => ({ ClinicMap: () => <div>map</div> }));

const queries = () => backend.queries as RecordedQuery[];

function narrowWindow(narrow: boolean) {
  window.matchMedia = ((query: string) => ({
    matches: narrow,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
}

const wrap = (ui: React.ReactElement) => (
  <ToastProvider>
    <ConfirmProvider>{ui}</ConfirmProvider>
  </ToastProvider>
);

beforeEach(() => {
  queries().length = 0;
  localStorage.setItem('veltrano_setup_autoopened_v1', '1');
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  backend.answer = () => ({ data: [], error: null });
  narrowWindow(false);
});

describe('ControlCenter', () => {
  it('shows only the desktop notice below 1024 px', () => {
    narrowWindow(true);
    render(wrap(<ControlCenter initialSection="treatments" onSectionChange={() => undefined} />));
    expect(screen.getByText('Control Center is available on desktop')).toBeInTheDocument();
    expect(screen.queryByRole('navigation', { name: 'Control Center' })).toBeNull();
  });

  it('opens a list with the group closed, follows the address and reports choices', async () => {
    const onSectionChange = vi.fn();
    const user = userEvent.setup({ delay: null });
    const { rerender } = render(
      wrap(<ControlCenter initialSection="diagnosis" onSectionChange={onSectionChange} />),
    );
    await screen.findByRole('heading', { name: 'Diagnosis' });
    const sidebar = screen.getByRole('navigation', { name: 'Control Center' });
    expect(within(sidebar).getByRole('button', { name: 'Practice Settings' })).toHaveAttribute(
      'aria-expanded',
      'false',
    );
    const read = queries().find((query) => query.table === 'diagnosis_list');
    expect(read?.filters).toEqual([]);

    rerender(wrap(<ControlCenter initialSection="offers" onSectionChange={onSectionChange} />));
    expect(await screen.findByText('Coupons & Offers', { selector: 'h2' })).toBeInTheDocument();
    rerender(wrap(<ControlCenter initialSection={null} onSectionChange={onSectionChange} />));
    expect(screen.getByText('Coupons & Offers', { selector: 'h2' })).toBeInTheDocument();

    await user.click(within(sidebar).getByRole('button', { name: 'Staff' }));
    expect(onSectionChange).toHaveBeenCalledWith('staff');
    await user.click(screen.getByRole('tab', { name: 'Location' }));
    expect(
      screen.getByText('Where the clinic is, and how close staff must be to clock in.'),
    ).toBeInTheDocument();
  });
});

describe('ClinicDetailsPage', () => {
  it('shows a failed read and keeps saves and uploads off, inserting nothing', async () => {
    backend.answer = () => ({ data: null, error: { message: 'disk I/O error' } });
    render(wrap(<ClinicDetailsPage onOpenPrintLayout={() => undefined} />));
    await screen.findByText("Could not read the clinic's settings: disk I/O error");
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeDisabled();
    expect(screen.getByLabelText('Upload Logo')).toBeDisabled();
    expect(queries().some((query) => query.action === 'insert')).toBe(false);
  });

  it('says no clinic record was found when a save on any tab has no row to write', async () => {
    backend.answer = (query) =>
      (query as RecordedQuery).action === 'insert'
        ? { data: null, error: { message: 'refused' } }
        : { data: [], error: null };
    const user = userEvent.setup({ delay: null });
    render(wrap(<ClinicDetailsPage initialTab="timings" onOpenPrintLayout={() => undefined} />));
    const sunday = await screen.findByLabelText('Sunday opens');
    expect(sunday).toBeDisabled();
    for (const tab of ['Timings', 'License']) {
      await user.click(screen.getByRole('tab', { name: tab }));
      await user.click(screen.getByRole('button', { name: 'Save Changes' }));
      await waitFor(() =>
        expect(screen.getAllByText('Could not save — no clinic record found.')).not.toHaveLength(0),
      );
    }
    expect(queries().filter((query) => query.action === 'update')).toHaveLength(0);
  });
});
