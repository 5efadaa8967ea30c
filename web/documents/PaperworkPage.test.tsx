import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { PaperworkPage } from './PaperworkPage';

const state = vi.hoisted(() => ({
  rights: [] as string[],
  links: null as unknown[] | null,
  linksFail: false,
  channels: [] as { topic: string; callback: () => void; removed: boolean }[],
}));

const TEMPLATE = { id: 't1', name: 'Extraction', content: '<p>I agree.</p>', is_active: true };
const LINKS = [
  {
    id: 'l1',
    token: 'a'.repeat(32),
    status: 'withdrawn',
    template_id: null,
    signed_template_name: 'Implant',
    consent_templates: null,
    patients: { name: 'Asha Rao', phone: '9876543210' },
    created_at: '2030-01-07T10:00:00.000Z',
  },
];

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) =>
      state.linksFail && query.table === 'consent_links'
        ? { data: null, error: { message: 'offline' } }
        : {
            data:
              query.table === 'consent_templates'
                ? [TEMPLATE]
                : query.table === 'consent_links'
                  ? (state.links ?? LINKS)
                  : [],
            error: null,
          },
  });
  state.channels = fake.channels;
  return { backendClient: fake.client };
});
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({
    permissions: {},
    loading: false,
    can: (module: string, action: string) => state.rights.includes(`${module}.${action}`),
  }),
}));

function renderPage() {
  render(
    <ToastProvider>
      <ConfirmProvider>
        <PaperworkPage />
      </ConfirmProvider>
    </ToastProvider>,
  );
}

beforeEach(() => {
  state.rights = [];
  state.links = null;
  state.linksFail = false;
});

describe('PaperworkPage', () => {
  it.each([
    [['consent_forms.read'], []],
    [['consent_forms.read', 'consent_forms.write'], ['Send Link']],
    [
      ['consent_forms.read', 'consent_forms.write', 'consent_forms.edit'],
      ['Send Link', 'Edit'],
    ],
    [
      ['consent_forms.read', 'consent_forms.write', 'consent_forms.edit', 'consent_forms.delete'],
      ['Send Link', 'Edit', 'Delete'],
    ],
  ])('with %j a template offers %j besides Preview and Download', async (rights, offered) => {
    state.rights = rights;
    renderPage();
    const row = (await screen.findByText('Extraction')).closest('tr')!;
    const actions = within(row)
      .getAllByRole('button')
      .map((button) => button.textContent);
    expect(actions).toEqual(['Preview', 'Download', ...offered]);
    const adding = screen.queryByRole('button', { name: 'Add New Template' }) !== null;
    expect(adding).toBe(rights.includes('consent_forms.write'));
  });

  it('shows a link withdrawn with its template under the form it was for, not as awaiting', async () => {
    renderPage();
    await screen.findByText('Extraction');
    expect(screen.getByText('No active links')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('tab', { name: 'Sent Links' }));
    const row = screen.getByText('Asha Rao').closest('tr')!;
    expect(within(row).getByText('Implant')).toBeInTheDocument();
    expect(within(row).getByText('Withdrawn')).toBeInTheDocument();
  });

  it('reads the links again when the Signed tab opens, so a form just signed is there', async () => {
    renderPage();
    await screen.findByText('Extraction');
    state.links = [
      {
        ...LINKS[0],
        id: 'l2',
        status: 'signed',
        signed_at: '2030-01-08T10:00:00.000Z',
        patients: { name: 'Ravi Kumar', phone: '9876543211' },
      },
    ];
    await userEvent.click(screen.getByRole('tab', { name: 'Signed' }));
    expect(await screen.findByText('Ravi Kumar')).toBeInTheDocument();
  });

  it("shows a form signed on the patient's phone while the Signed tab stays open", async () => {
    const waiting = {
      ...LINKS[0],
      id: 'l3',
      status: 'pending',
      expires_at: '2999-01-01T00:00:00.000Z',
      patients: { name: 'Nila Das', phone: '9876543212' },
    };
    state.links = [waiting];
    renderPage();
    await screen.findByText('Extraction');
    await userEvent.click(screen.getByRole('tab', { name: 'Signed' }));
    expect(await screen.findByText('No signed consent forms yet.')).toBeInTheDocument();
    state.links = [{ ...waiting, status: 'signed', signed_at: '2030-01-09T10:00:00.000Z' }];
    const channel = state.channels.find(
      (entry) => entry.topic === 'paperwork:consent_links:c1' && !entry.removed,
    );
    act(() => channel!.callback());
    expect(await screen.findByText('Nila Das')).toBeInTheDocument();
  });

  it('says so when the links could not be read, instead of drawing no signed forms', async () => {
    state.linksFail = true;
    state.rights = ['consent_forms.write'];
    renderPage();
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load the consent forms');
    // Ready-made forms offers the forms not yet added, which it cannot know without the list.
    expect(screen.queryByRole('button', { name: 'Ready-made forms' })).toBeNull();
    await userEvent.click(screen.getByRole('tab', { name: 'Signed' }));
    expect(screen.queryByText('No signed consent forms yet.')).toBeNull();
  });
});
