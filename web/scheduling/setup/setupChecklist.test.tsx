import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { claimSetupAutoOpen, SETUP_AUTOOPEN_KEY } from './setupAutoOpen';
import { itemsForDialog, setupItems, setupProgress, type SetupFacts } from './setupChecklist';
import { SetupChecklistDialog } from './SetupChecklistDialog';
import { useSetupChecklist } from './useSetupChecklist';

const reads = vi.hoisted(() => ({
  tables: {} as Record<string, { data: unknown; error: { message: string } | null }>,
  security: { data: null as unknown, error: null as { message: string } | null },
}));

vi.mock('../../foundation/backend/backendClient', () => {
  const query = (table: string) => {
    const chain = {
      select: () => chain,
      limit: () => chain,
      maybeSingle: () => chain,
      then: (resolve: (value: unknown) => void) => resolve(reads.tables[table]),
    };
    return chain;
  };
  return { backendClient: { from: query } };
});
vi.mock('../../foundation/security/masterPassword', () => ({
  fetchClinicSettings: async () => reads.security,
  hasMasterPassword: (row: Record<string, unknown> | null) =>
    Boolean(row && row.master_password_set === true && row.master_password_hash),
}));

const identityOnly = {
  logo_url: 'https://x/logo.png',
  clinic_name: 'Smile Dental',
  phone: '9800000001',
  address: 'MG Road',
  operating_hours: {},
  accent_color: '',
  recovery_email_verified: false,
  location_lat: null,
  location_lng: null,
};
const facts = (change: Partial<SetupFacts> = {}, settings: Record<string, unknown> = {}) => ({
  settings: { ...identityOnly, ...settings },
  staffCount: 1,
  hasProcedure: false,
  hasMasterPassword: false,
  ...change,
});
const doneKeys = (f: SetupFacts) =>
  setupItems(f)
    .filter((item) => item.done)
    .map((item) => item.key);

describe('setupItems', () => {
  it('gives nine steps in order and counts a clinic with only its identity as 2 of 9, 22 percent', () => {
    const items = setupItems(facts());
    expect(items.map((item) => item.key)).toEqual([
      'logo',
      'master_password',
      'document_appearance',
      'basics',
      'operating_hours',
      'treatments',
      'team',
      'location',
      'recovery_contact',
    ]);
    expect(setupProgress(items)).toEqual({ doneCount: 2, total: 9, percent: 22 });
    expect(setupProgress([])).toEqual({ doneCount: 0, total: 0, percent: 0 });
  });

  it.each([
    ['latitude 0 counts as a location', {}, { location_lat: 0, location_lng: 0 }, 'location'],
    ['one set day counts as hours', {}, { operating_hours: { Monday: {} } }, 'operating_hours'],
    ['an accent colour', {}, { accent_color: '#7c3aed' }, 'document_appearance'],
    ['a verified e-mail', {}, { recovery_email_verified: true }, 'recovery_contact'],
    ['two staff rows', { staffCount: 2 }, {}, 'team'],
    ['a price list row', { hasProcedure: true }, {}, 'treatments'],
    ['a master password', { hasMasterPassword: true }, {}, 'master_password'],
  ])('%s', (_name, change, settings, key) => {
    expect(doneKeys(facts({}, {}))).not.toContain(key);
    expect(doneKeys(facts(change, settings))).toContain(key);
  });

  it('leaves every settings step undone when the settings read failed, and needs all three basics', () => {
    expect(doneKeys(facts({ settings: null }))).toEqual([]);
    expect(doneKeys(facts({}, { address: ' ' }))).toEqual(['logo']);
  });

  it('lists the steps left first, each group in step order', () => {
    const ordered = itemsForDialog(setupItems(facts({ hasProcedure: true })));
    expect(ordered.map((item) => item.key)).toEqual([
      'master_password',
      'document_appearance',
      'operating_hours',
      'team',
      'location',
      'recovery_contact',
      'logo',
      'basics',
      'treatments',
    ]);
  });
});

describe('claimSetupAutoOpen', () => {
  beforeEach(() => localStorage.clear());
  it('opens once per browser, and sets the key even when nothing is left to do', () => {
    expect(claimSetupAutoOpen(100)).toBe(false);
    expect(localStorage.getItem(SETUP_AUTOOPEN_KEY)).toBe('1');
    localStorage.clear();
    expect(claimSetupAutoOpen(22)).toBe(true);
    expect(claimSetupAutoOpen(22)).toBe(false);
  });
});

function Harness({ onSelect }: { onSelect(key: string): void }) {
  const checklist = useSetupChecklist();
  return (
    <SetupChecklistDialog
      open
      {...checklist}
      onClose={() => {}}
      onRecheck={checklist.refresh}
      onSelectItem={(item) => onSelect(item.key)}
    />
  );
}

describe('useSetupChecklist with its dialog', () => {
  beforeEach(() => {
    reads.tables = {
      clinic_settings: { data: identityOnly, error: null },
      staff: { data: [{ id: 's1' }], error: { message: 'down' } },
      procedures: { data: [], error: null },
    };
    reads.security = { data: null, error: { message: 'down' } };
  });

  it('says steps it could not check, never as undone, and reads them again on Try again', async () => {
    const user = userEvent.setup({ delay: null });
    const onSelect = vi.fn();
    render(<Harness onSelect={onSelect} />);
    const dialog = await screen.findByRole('dialog', { name: 'Clinic setup' });
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(
      'Could not check the set-up steps: down',
    );
    expect(within(dialog).queryByText(/ of 9 done/)).toBeNull();

    reads.tables.staff = { data: [{ id: 's1' }, { id: 's2' }], error: null };
    reads.security = {
      data: { master_password_set: true, master_password_hash: 'set' },
      error: null,
    };
    reads.tables.procedures = { data: [{ id: 'p1' }], error: null };
    await user.click(within(dialog).getByRole('button', { name: 'Try again' }));
    await waitFor(() =>
      expect(within(dialog).getByText('5 of 9 done · 4 left')).toBeInTheDocument(),
    );
    expect(within(dialog).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '56');
    await user.click(within(dialog).getByRole('button', { name: /Clinic logo/ }));
    expect(onSelect).toHaveBeenCalledWith('logo');
  });

  it('shows 9 of 9 done with nothing after it', async () => {
    reads.tables = {
      clinic_settings: {
        data: {
          ...identityOnly,
          operating_hours: { Monday: {} },
          accent_color: '#123456',
          recovery_email_verified: true,
          location_lat: 0,
          location_lng: 0,
        },
        error: null,
      },
      staff: { data: [{ id: 's1' }, { id: 's2' }], error: null },
      procedures: { data: [{ id: 'p1' }], error: null },
    };
    reads.security = {
      data: { master_password_set: true, master_password_hash: 'set' },
      error: null,
    };
    render(<Harness onSelect={() => {}} />);
    expect(await screen.findByText('9 of 9 done')).toBeInTheDocument();
  });
});
