import { useState } from 'react';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
import { CampaignList } from './coupons/CampaignList';
import { DiscountsTab } from './coupons/DiscountsTab';
import { Tabs } from './OperationsUi';

const TABS = [
  { key: 'discounts', label: 'Discounts' },
  { key: 'campaigns', label: 'Campaigns' },
] as const;

/** The Control Center's "Coupons & Offers": bill-time discounts and booking-link campaigns. */
export function CouponsOffersPage() {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const confirm = useConfirm();
  const { showToast } = useToast();
  const [tab, setTab] = useState<'discounts' | 'campaigns'>('discounts');
  return (
    <div>
      <h2 className="text-xl font-bold text-ink dark:text-white">Coupons &amp; Offers</h2>
      <p className="mt-1 mb-4 text-sm text-ink-muted">
        Bill-time discounts, and coupon campaigns for your public booking link.
      </p>
      <Tabs<'discounts' | 'campaigns'> tabs={TABS} current={tab} onChange={setTab} />
      {tab === 'discounts' ? (
        <DiscountsTab clinicId={clinicId} confirm={confirm} showToast={showToast} />
      ) : (
        <CampaignList
          clinicId={clinicId}
          rootClinicId={rootClinicId}
          showToast={showToast}
          confirm={confirm}
        />
      )}
    </div>
  );
}
