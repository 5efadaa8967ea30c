import { Plus, Trash2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { useRead } from '../../foundation/backend/useRead';
import type { Confirm } from '../../foundation/ui/ConfirmProvider';
import { FormField } from '../../foundation/ui/FormField';
import { Modal } from '../../foundation/ui/Modal';
import { ModalForm } from '../../foundation/ui/ModalForm';
import { ReadView } from '../../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../../foundation/ui/Spinner';
import type { ShowToast } from '../../foundation/ui/ToastProvider';
import { formatInstantDay } from '../displayDates';
import {
  CARD,
  CELL,
  INPUT,
  Pill,
  PRIMARY_BUTTON,
  SECONDARY_BUTTON,
  TABLE_HEAD,
} from '../OperationsUi';
import { campaignExpiryInstant } from './campaignExpiry';
import { CampaignDetail } from './CampaignDetail';
import { loadCampaigns, type CampaignRow } from './couponData';

export function CampaignList({
  clinicId,
  rootClinicId,
  showToast,
  confirm,
}: {
  clinicId: string | null;
  rootClinicId: string | null;
  showToast: ShowToast;
  confirm: Confirm;
}) {
  const ownerClinicId = rootClinicId ?? clinicId;
  const read = useRead(loadCampaigns, []);
  const load = read.retry;
  const [open, setOpen] = useState<CampaignRow | null>(null);
  const [creating, setCreating] = useState(false);

  if (open) {
    return (
      <CampaignDetail
        campaign={open}
        ownerClinicId={ownerClinicId}
        onBack={() => {
          setOpen(null);
          load();
        }}
        showToast={showToast}
        confirm={confirm}
      />
    );
  }

  const toggle = async (campaign: CampaignRow) => {
    const { error } = await backendClient
      .from('offer_campaigns')
      .update({ is_active: !campaign.is_active })
      .eq('id', campaign.id);
    if (error) showToast(`Could not change the campaign: ${error.message}`, 'error');
    load();
  };

  const remove = async (campaign: CampaignRow) => {
    const question = `Delete "${campaign.name}"? Its coupon codes will stop working.`;
    if (!(await confirm(question, { confirmLabel: 'Delete' }))) return;
    const { error } = await backendClient.from('offer_campaigns').delete().eq('id', campaign.id);
    if (error) showToast(`Could not delete the campaign: ${error.message}`, 'error');
    load();
  };

  return (
    <div className={CARD}>
      <div className="flex justify-end border-b border-gray-100 px-4 py-3 dark:border-slate-800">
        <button type="button" onClick={() => setCreating(true)} className={PRIMARY_BUTTON}>
          <Plus aria-hidden="true" className="h-4 w-4" />
          New campaign
        </button>
      </div>
      <ReadView
        read={read}
        what="the coupon campaigns"
        loading={<SectionLoader size="panel" />}
        className="m-4 p-4"
      >
        {({ campaigns, counts }) =>
          campaigns.length === 0 ? (
            <div className="py-10 text-center text-sm text-ink-muted">
              <p>
                No coupon campaigns yet — e.g. a &quot;Privilege Card&quot; offer for your booking
                link.
              </p>
              <button
                type="button"
                onClick={() => setCreating(true)}
                className="mt-2 font-semibold text-brand-700 hover:underline"
              >
                + New campaign
              </button>
            </div>
          ) : (
            <div className="overflow-x-auto">
              <table className="w-full text-left text-sm">
                <thead className={TABLE_HEAD}>
                  <tr>
                    {['Campaign', 'Coupons', 'Valid until', 'Status', 'Actions'].map((h) => (
                      <th key={h} className="px-4 py-3 font-semibold">
                        {h}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {campaigns.map((campaign) => {
                    const count = counts[campaign.id] ?? { total: 0, used: 0 };
                    return (
                      <tr
                        key={campaign.id}
                        onClick={() => setOpen(campaign)}
                        className="cursor-pointer border-b border-gray-50 last:border-0 hover:bg-gray-50 dark:border-slate-800 dark:hover:bg-slate-800"
                      >
                        <td className={CELL}>
                          <p className="font-semibold text-ink dark:text-white">{campaign.name}</p>
                          {campaign.description && (
                            <p className="text-xs text-ink-muted">{campaign.description}</p>
                          )}
                        </td>
                        <td className={CELL}>
                          {count.total - count.used} available / {count.total} total
                        </td>
                        <td className={CELL}>
                          {campaign.valid_until
                            ? formatInstantDay(campaign.valid_until)
                            : 'No expiry'}
                        </td>
                        <td className={CELL}>
                          <button
                            type="button"
                            onClick={(event) => {
                              event.stopPropagation();
                              void toggle(campaign);
                            }}
                          >
                            <Pill tone={campaign.is_active ? 'green' : 'violet'}>
                              {campaign.is_active ? 'Active' : 'Inactive'}
                            </Pill>
                          </button>
                        </td>
                        <td className={CELL}>
                          <button
                            type="button"
                            aria-label="Delete campaign"
                            onClick={(event) => {
                              event.stopPropagation();
                              void remove(campaign);
                            }}
                            className="rounded-lg p-1.5 text-red-500 hover:bg-red-50"
                          >
                            <Trash2 aria-hidden="true" className="h-4 w-4" />
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )
        }
      </ReadView>
      {creating && (
        <NewCampaignDialog
          ownerClinicId={ownerClinicId}
          showToast={showToast}
          onClose={() => setCreating(false)}
          onCreated={() => {
            setCreating(false);
            load();
          }}
        />
      )}
    </div>
  );
}

function NewCampaignDialog({
  ownerClinicId,
  showToast,
  onClose,
  onCreated,
}: {
  ownerClinicId: string | null;
  showToast: ShowToast;
  onClose(): void;
  onCreated(): void;
}) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [date, setDate] = useState('');
  const [offers, setOffers] = useState(['']);
  const [saving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim()) {
      showToast('Campaign name is required.', 'error');
      return;
    }
    if (!ownerClinicId) {
      showToast('No clinic record found.', 'error');
      return;
    }
    setSaving(true);
    const { data, error } = await backendClient
      .from('offer_campaigns')
      .insert({
        clinic_id: ownerClinicId,
        name: name.trim(),
        description: description.trim() || null,
        valid_until: campaignExpiryInstant(date),
        is_active: true,
      })
      .select('id')
      .maybeSingle();
    const campaignId = typeof data?.id === 'string' ? data.id : null;
    if (error || !campaignId) {
      setSaving(false);
      showToast(`Could not create campaign: ${error?.message ?? 'no row came back.'}`, 'error');
      return;
    }
    const labels = offers.map((offer) => offer.trim()).filter(Boolean);
    if (labels.length) {
      const { error: itemsError } = await backendClient
        .from('offer_campaign_items')
        .insert(
          labels.map((label, index) => ({ campaign_id: campaignId, label, sort_order: index })),
        );
      if (itemsError) {
        showToast(`Campaign created, but offers couldn't be saved: ${itemsError.message}`, 'error');
      }
    }
    setSaving(false);
    showToast('Campaign created.');
    onCreated();
  };

  return (
    <Modal open onClose={onClose} title="New campaign">
      <ModalForm onSubmit={(event) => void submit(event)}>
        <FormField
          field={{
            label: 'Campaign name',
            value: name,
            onChange: setName,
            placeholder: 'e.g. Privilege Card',
          }}
        />
        <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
          Description (optional)
          <textarea
            rows={2}
            value={description}
            onChange={(event) => setDescription(event.target.value)}
            placeholder="Shown to patients on the booking page"
            className={INPUT}
          />
        </label>
        <FormField
          field={{ label: 'Valid until (optional)', value: date, onChange: setDate, type: 'date' }}
        />
        <div className="flex flex-col gap-2">
          <p className="text-sm font-medium text-ink">Offers included</p>
          {offers.map((offer, index) => (
            <input
              key={index}
              aria-label={`Offer ${index + 1}`}
              value={offer}
              onChange={(event) =>
                setOffers((list) =>
                  list.map((value, i) => (i === index ? event.target.value : value)),
                )
              }
              placeholder="e.g. Root Canal — 20% off"
              className={INPUT}
            />
          ))}
          <button
            type="button"
            onClick={() => setOffers((list) => [...list, ''])}
            className="self-start text-sm font-semibold text-brand-700 hover:underline"
          >
            + Add another offer
          </button>
        </div>
        <div className="flex justify-end gap-2">
          <button type="button" onClick={onClose} className={SECONDARY_BUTTON}>
            Cancel
          </button>
          <button type="submit" disabled={saving} className={PRIMARY_BUTTON}>
            {saving && <Spinner />}
            Create campaign
          </button>
        </div>
      </ModalForm>
    </Modal>
  );
}
