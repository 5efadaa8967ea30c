import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendError, BackendResult } from '../../foundation/backend/types';
import {
  couponCount,
  cryptoRandomBytes,
  drawBatchCodes,
  renameSteps,
  tallyCoupons,
  type RandomBytes,
} from './couponCodes';

export interface CampaignRow {
  id: string;
  clinic_id: string;
  name: string;
  description: string | null;
  valid_until: string | null;
  is_active: boolean;
  created_at: string;
}

export interface CampaignItem {
  id: string;
  campaign_id: string;
  label: string;
  sort_order: number;
}

export interface CouponRow {
  id: string;
  code: string;
  is_used: boolean;
  used_by_name: string | null;
  used_at: string | null;
}

/** Writes one batch in a single insert; answers how many codes were written. */
export async function generateCouponBatch(
  campaign: Pick<CampaignRow, 'id' | 'name' | 'valid_until'>,
  ownerClinicId: string | null,
  requestedCount: string,
  existingCoupons: readonly CouponRow[],
  random: RandomBytes = cryptoRandomBytes,
): Promise<{ count: number; error: BackendError | null } | null> {
  const count = couponCount(requestedCount);
  if (!ownerClinicId) return null;
  const codes = drawBatchCodes(
    campaign.name,
    existingCoupons.map((coupon) => coupon.code),
    count,
    random,
  );
  const rows = codes.map((code) => ({
    clinic_id: ownerClinicId,
    campaign_id: campaign.id,
    code,
    ...(campaign.valid_until ? { valid_until: campaign.valid_until } : {}),
  }));
  const { error } = await backendClient.from('privilege_coupons').insert(rows);
  return { count: error ? 0 : count, error };
}

/** Rewrites the prefix of every code not yet under it, one update each; failures go on. */
export async function renameCouponPrefix(
  coupons: readonly CouponRow[],
  typedPrefix: string,
): Promise<{ prefix: string; tried: number; failed: number } | null> {
  const { prefix, steps } = renameSteps(coupons, typedPrefix);
  if (!prefix) return null;
  let failed = 0;
  for (const step of steps) {
    const { error } = await backendClient
      .from('privilege_coupons')
      .update({ code: step.code })
      .eq('id', step.id);
    if (error) failed += 1;
  }
  return { prefix, tried: steps.length, failed };
}

export interface CampaignCounts {
  [campaignId: string]: { total: number; used: number };
}

/** The clinic's campaigns, newest first, with each one's coupons counted. */
export async function loadCampaigns(): Promise<
  BackendResult<{ campaigns: CampaignRow[]; counts: CampaignCounts }>
> {
  const listed = await backendClient
    .from<CampaignRow>('offer_campaigns')
    .select('*')
    .order('created_at', { ascending: false });
  if (listed.error) return { data: null, error: listed.error };
  const campaigns = listed.data ?? [];
  if (campaigns.length === 0) return { data: { campaigns, counts: {} }, error: null };
  // A count that could not be read fails the list: it is never drawn as 0 coupons.
  const counted = await backendClient
    .from<{ campaign_id: string | null; is_used: boolean | null }>('privilege_coupons')
    .select('campaign_id, is_used')
    .in(
      'campaign_id',
      campaigns.map((campaign) => campaign.id),
    );
  if (counted.error) return { data: null, error: counted.error };
  return { data: { campaigns, counts: tallyCoupons(counted.data ?? []) }, error: null };
}

export interface CampaignContents {
  items: CampaignItem[];
  coupons: CouponRow[];
}

/** One campaign's offers in order and its coupons, newest first. */
export async function loadCampaignContents(
  campaignId: string,
): Promise<BackendResult<CampaignContents>> {
  const [items, coupons] = await Promise.all([
    backendClient
      .from<CampaignItem>('offer_campaign_items')
      .select('*')
      .eq('campaign_id', campaignId)
      .order('sort_order'),
    backendClient
      .from<CouponRow>('privilege_coupons')
      .select('id, code, is_used, used_by_name, used_at')
      .eq('campaign_id', campaignId)
      .order('created_at', { ascending: false }),
  ]);
  const error = items.error ?? coupons.error;
  if (error) return { data: null, error };
  return { data: { items: items.data ?? [], coupons: coupons.data ?? [] }, error: null };
}
