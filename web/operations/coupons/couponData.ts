import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendError } from '../../foundation/backend/types';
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

export async function countCampaignCoupons(
  campaignIds: readonly string[],
): Promise<Record<string, { total: number; used: number }>> {
  if (campaignIds.length === 0) return {};
  const { data } = await backendClient
    .from<{ campaign_id: string | null; is_used: boolean | null }>('privilege_coupons')
    .select('campaign_id, is_used')
    .in('campaign_id', campaignIds);
  return tallyCoupons(data ?? []);
}
