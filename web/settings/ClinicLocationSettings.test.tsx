import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../foundation/layout/fakeBackendClient';
import { ClinicLocationSettings } from './ClinicLocationSettings';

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
// The map double: a click reports a fixed place; the pin's drag end reports another.
vi.mock('./ClinicMap', () => ({
  ClinicMap: ({
    pin,
    onPlace,
  }: {
    pin: unknown;
    onPlace(point: { lat: number; lng: number }): void;
  }) => (
    <div>
      <span data-testid="map-pin">{JSON.stringify(pin)}</span>
      <button type="button" onClick={() => onPlace({ lat: 12.97, lng: 77.59 })}>
        click map
      </button>
      <button type="button" onClick={() => onPlace({ lat: 12.98, lng: 77.6 })}>
        drag pin
      </button>
    </div>
  ),
}));

const queries = () => backend.queries as RecordedQuery[];

beforeEach(() => {
  queries().length = 0;
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('ClinicLocationSettings', () => {
  it('takes a half-set pin as unset, then saves the placed pin and the chosen radius', async () => {
    backend.answer = (query) =>
      query && (query as RecordedQuery).action === 'update'
        ? { data: null, error: null }
        : {
            data: [
              { id: 's1', location_lat: 19.1, location_lng: null, location_radius_meters: null },
            ],
            error: null,
          };
    const user = userEvent.setup({ delay: null });
    render(<ClinicLocationSettings />);
    await screen.findByText('Clinic location is not set');
    expect(queries()[0].filters).toContainEqual(['eq', 'clinic_id', 'c1']);
    expect(screen.getByRole('button', { name: 'Save location' })).toBeDisabled();
    expect(screen.getByRole('button', { name: '150 m' })).toHaveAttribute('aria-pressed', 'true');

    await user.click(screen.getByRole('button', { name: 'click map' }));
    await user.click(screen.getByRole('button', { name: 'drag pin' }));
    await user.click(screen.getByRole('button', { name: '300 m' }));
    expect(screen.getByText('Staff must be within 300m to clock in.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Save location' }));
    await screen.findByText('Location saved.');
    const update = queries().find((query) => query.action === 'update');
    expect(update?.values).toEqual({
      location_lat: 12.98,
      location_lng: 77.6,
      location_radius_meters: 300,
    });
    expect(update?.filters).toEqual([['eq', 'id', 's1']]);
  });

  it('shows a failed read and offers no save until a read succeeds', async () => {
    let fail = true;
    backend.answer = () =>
      fail ? { data: null, error: { message: 'database is locked' } } : { data: [], error: null };
    const user = userEvent.setup({ delay: null });
    render(<ClinicLocationSettings />);
    await screen.findByText('Could not read the clinic location: database is locked');
    expect(screen.queryByRole('button', { name: 'Save location' })).toBeNull();
    fail = false;
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(screen.getByText('Clinic location is not set')).toBeInTheDocument());
  });
});
