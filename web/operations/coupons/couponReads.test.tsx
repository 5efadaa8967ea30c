import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../../foundation/layout/fakeBackendClient';
import { CampaignDetail } from './CampaignDetail';
import { CampaignList } from './CampaignList';
import { DiscountsTab } from './DiscountsTab';

const backend = vi.hoisted(() => ({ down: new Set<string>(), queries: [] as RecordedQuery[] }));

const CAMPAIGN = {
  id: 'k1',
  clinic_id: 'c1',
  name: 'Privilege Card',
  description: null,
  valid_until: null,
  is_active: true,
  created_at: '2026-12-01T10:00:00Z',
};
const ROWS: Record<string, unknown[]> = {
  offers: [
    {
      id: 'o1',
      name: 'Diwali 10% off',
      percent_off: 10,
      active: true,
      created_at: '2026-12-01T10:00:00Z',
    },
  ],
  offer_campaigns: [CAMPAIGN],
  offer_campaign_items: [
    { id: 'i1', campaign_id: 'k1', label: 'Whitening 15% off', sort_order: 0 },
  ],
  privilege_coupons: [
    { id: 'p1', campaign_id: 'k1', code: 'PRIV-AB12', is_used: false, used_by_name: null },
    { id: 'p2', campaign_id: 'k1', code: 'PRIV-CD34', is_used: true, used_by_name: 'Asha' },
  ],
};

vi.mock('../../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) =>
      query.action === 'select' && backend.down.has(query.table)
        ? { data: null, error: { message: 'database is locked' } }
        : { data: query.action === 'select' ? (ROWS[query.table] ?? []) : null, error: null },
  });
  backend.queries = fake.queries;
  return { backendClient: fake.client };
});

const confirm = vi.fn(async () => false);
const noToast = () => undefined;

beforeEach(() => {
  backend.down.clear();
  backend.queries.length = 0;
});

const listPage = () => (
  <CampaignList clinicId="c1" rootClinicId="c1" showToast={noToast} confirm={confirm} />
);
const detailPage = () => (
  <CampaignDetail
    campaign={CAMPAIGN}
    ownerClinicId="c1"
    onBack={() => undefined}
    showToast={noToast}
    confirm={confirm}
  />
);
const writes = () => backend.queries.filter((query) => query.action !== 'select');

describe('coupon screens with a read failing', () => {
  it.each<[string, string, () => ReactElement, string, string, RegExp]>([
    [
      'the offers',
      'offers',
      () => <DiscountsTab clinicId="c1" confirm={confirm} showToast={noToast} />,
      'Could not load the offers',
      'No offers yet. Create your first discount.',
      /Diwali 10% off/,
    ],
    [
      'the campaigns',
      'offer_campaigns',
      listPage,
      'Could not load the coupon campaigns',
      'No coupon campaigns yet',
      /Privilege Card/,
    ],
    [
      "the campaigns' coupon counts",
      'privilege_coupons',
      listPage,
      'Could not load the coupon campaigns',
      '0 available / 0 total',
      /1 available \/ 2 total/,
    ],
    [
      "a campaign's coupons",
      'privilege_coupons',
      detailPage,
      "Could not load the campaign's offers and coupons",
      'No coupons yet',
      /1 available \/ 2 total/,
    ],
    [
      "a campaign's offers",
      'offer_campaign_items',
      detailPage,
      "Could not load the campaign's offers and coupons",
      'No coupons yet',
      /Whitening 15% off/,
    ],
  ])(
    '%s: says so with Try again, draws no empty state and writes nothing; Try again draws them',
    async (_what, table, page, notice, emptyText, dataText) => {
      backend.down.add(table);
      render(page());
      expect(await screen.findByRole('alert')).toHaveTextContent(notice);
      expect(screen.queryByText(emptyText, { exact: false })).toBeNull();
      // What is written from the read (new codes, a renamed prefix, the next offer's place)
      // is not offered without it.
      for (const name of ['Generate', 'Edit coupons', 'Add offer'])
        expect(screen.queryByRole('button', { name })).toBeNull();
      expect(writes()).toEqual([]);

      backend.down.clear();
      await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
      expect((await screen.findAllByText(dataText)).length).toBeGreaterThan(0);
      expect(screen.queryByRole('alert')).toBeNull();
      expect(writes()).toEqual([]);
    },
    15_000,
  );
});
