import { render, screen, within, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Answer, RecordedQuery } from '../../foundation/layout/fakeBackendClient';
import { StaffDetailDialog } from './StaffDetailDialog';
import type { StaffRow } from './staffRecords';

const state = vi.hoisted(() => ({
  answer: (() => ({ data: [], error: null })) as (query: RecordedQuery) => Answer,
  uploadAnswer: { data: null, error: null } as { data: unknown; error: { message: string } | null },
  uploads: [] as string[],
  queries: [] as RecordedQuery[],
}));

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({ table: (query) => state.answer(query) });
  state.queries = fake.queries;
  return {
    backendClient: {
      ...fake.client,
      from: (table: string) => {
        const builder = fake.client.from(table) as ReturnType<typeof fake.client.from> & {
          upsert?: unknown;
        };
        builder.upsert = (values: unknown) => {
          Object.assign(fake.queries[state.queries.length - 1], { action: 'upsert', values });
          return builder;
        };
        return builder;
      },
      storage: {
        from: () => ({
          upload: async (path: string) => {
            state.uploads.push(path);
            return state.uploadAnswer;
          },
          getPublicUrl: (path: string) => ({ data: { publicUrl: `http://backend.test/${path}` } }),
        }),
      },
    },
  };
});
vi.mock('../../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

const member: StaffRow = {
  id: 'st1',
  user_id: 'u1',
  clinic_id: 'c1',
  name: 'Ravi Kumar',
  role: 'receptionist',
  email: 'ravi@clinic.test',
  phone: null,
  username: null,
  is_active: true,
  photo_url: null,
  signature_url: null,
  joined_on: null,
  monthly_salary: null,
  salary_pay_day: null,
  created_at: null,
};

beforeEach(() => {
  state.queries.length = 0;
  state.uploads.length = 0;
  state.answer = () => ({ data: [], error: null });
  state.uploadAnswer = { data: { path: 'x' }, error: null };
});

describe('StaffDetailDialog', () => {
  it('after a failed rights read shows no preset and never offers to save it', async () => {
    state.answer = () => ({ data: null, error: { message: 'connection reset' } });
    render(
      <StaffDetailDialog
        staff={member}
        initialTab="permissions"
        onClose={() => {}}
        onUpdated={() => {}}
      />,
    );
    await screen.findByText('Permissions could not be loaded.');
    expect(screen.queryByLabelText('Finance read')).toBeNull();
    expect(screen.getByRole('button', { name: 'Save permissions' })).toBeDisabled();
    await userEvent.selectOptions(screen.getByRole('combobox'), 'assistant');
    expect(screen.getByRole('button', { name: 'Save permissions' })).toBeDisabled();
    expect(state.queries.some((query) => query.action === 'upsert')).toBe(false);
  });

  it('reads the rights again on Try again after a failed read, and then offers to save', async () => {
    let down = true;
    state.answer = (query) =>
      down
        ? { data: null, error: { message: 'connection reset' } }
        : query.action === 'select'
          ? { data: [{ module: 'finance', can_read: true }], error: null }
          : { data: [], error: null };
    render(
      <StaffDetailDialog
        staff={member}
        initialTab="permissions"
        onClose={() => {}}
        onUpdated={() => {}}
      />,
    );
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Permissions could not be loaded.');
    down = false;
    await userEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(await screen.findByLabelText('Finance read')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Save permissions' })).toBeEnabled();
  });

  it('saves the rights it read, all fifteen rows', async () => {
    state.answer = (query) =>
      query.action === 'select'
        ? {
            data: [
              {
                module: 'patients',
                can_read: true,
                can_write: true,
                can_edit: false,
                can_delete: false,
              },
            ],
            error: null,
          }
        : { data: null, error: null };
    const onUpdated = vi.fn();
    render(
      <StaffDetailDialog
        staff={member}
        initialTab="permissions"
        onClose={() => {}}
        onUpdated={onUpdated}
      />,
    );
    await userEvent.click(await screen.findByLabelText('Finance read'));
    await userEvent.click(screen.getByRole('button', { name: 'Save permissions' }));
    await waitFor(() => expect(onUpdated).toHaveBeenCalled());
    const saved = state.queries.find((query) => query.action === 'upsert')!.values as {
      module: string;
      can_read: boolean;
    }[];
    expect(saved).toHaveLength(15);
    expect(saved.filter((row) => row.can_read).map((row) => row.module)).toEqual([
      'patients',
      'finance',
    ]);
  });

  it('reports a failed photo upload and keeps the extension to letters and digits', async () => {
    state.uploadAnswer = { data: null, error: { message: 'Bucket is full' } };
    render(
      <StaffDetailDialog
        staff={member}
        initialTab="edit"
        onClose={() => {}}
        onUpdated={() => {}}
      />,
    );
    const file = new File(['x'], 'me.p/n?g', { type: 'image/png' });
    await userEvent.upload(screen.getByLabelText('Upload'), file);
    await screen.findByText('Upload failed: Bucket is full');
    expect(state.uploads[0]).toMatch(/^st1-\d+\.png$/);
  });
});
