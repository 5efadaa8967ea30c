import { ArrowLeft, Check, Copy, Pencil, Trash2, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { useRead } from '../../foundation/backend/useRead';
import type { Confirm } from '../../foundation/ui/ConfirmProvider';
import { ReadView } from '../../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../../foundation/ui/Spinner';
import type { ShowToast } from '../../foundation/ui/ToastProvider';
import { formatInstantDay } from '../displayDates';
import { CARD, INPUT, PRIMARY_BUTTON, SECONDARY_BUTTON } from '../OperationsUi';
import { campaignExpiryInstant, expiryEditorDate } from './campaignExpiry';
import { couponPrefixOf } from './couponCodes';
import {
  generateCouponBatch,
  loadCampaignContents,
  renameCouponPrefix,
  type CampaignContents,
  type CampaignItem,
  type CampaignRow,
  type CouponRow,
} from './couponData';

const plural = (count: number, noun: string) => `${count} ${noun}${count === 1 ? '' : 's'}`;

export function CampaignDetail({
  campaign,
  ownerClinicId,
  onBack,
  showToast,
  confirm,
}: {
  campaign: CampaignRow;
  ownerClinicId: string | null;
  onBack(): void;
  showToast: ShowToast;
  confirm: Confirm;
}) {
  const contents = useRead(() => loadCampaignContents(campaign.id), [campaign.id]);
  const load = contents.retry;
  const [countText, setCountText] = useState('10');
  const [generating, setGenerating] = useState(false);
  const [copied, setCopied] = useState<string | null>(null);
  const [newOffer, setNewOffer] = useState('');
  const [adding, setAdding] = useState(false);
  const [editMode, setEditMode] = useState(false);
  const [renameText, setRenameText] = useState('');
  const [renaming, setRenaming] = useState(false);
  const [description, setDescription] = useState(campaign.description);
  const [validUntil, setValidUntil] = useState(campaign.valid_until);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (copyTimer.current) clearTimeout(copyTimer.current);
    },
    [],
  );

  // Each write below is made from what the read found (the codes to avoid, the next place),
  // so it is offered only once the read has come back.
  const generate = async ({ coupons }: CampaignContents) => {
    setGenerating(true);
    const outcome = await generateCouponBatch(
      { id: campaign.id, name: campaign.name, valid_until: validUntil },
      ownerClinicId,
      countText,
      coupons,
    );
    setGenerating(false);
    if (!outcome) return;
    if (outcome.error) {
      showToast(`Could not generate coupons: ${outcome.error.message}`, 'error');
      return;
    }
    showToast(`${plural(outcome.count, 'coupon')} generated.`);
    load();
  };

  const rename = async ({ coupons }: CampaignContents) => {
    setRenaming(true);
    const outcome = await renameCouponPrefix(coupons, renameText);
    setRenaming(false);
    if (!outcome) return;
    const { prefix, tried, failed } = outcome;
    if (failed) {
      showToast(
        `Renamed ${tried - failed} of ${tried} — ${failed} failed (likely a duplicate code).`,
        'error',
      );
    } else if (tried) {
      showToast(`Renamed ${plural(tried, 'coupon')} to ${prefix}-.`);
    }
    load();
  };

  const copy = (code: string) => {
    void navigator.clipboard?.writeText(code).catch(() => undefined);
    setCopied(code);
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(null), 1500);
  };

  const removeCoupon = async (coupon: CouponRow) => {
    const question = `Remove coupon ${coupon.code}? It can no longer be redeemed.`;
    if (!(await confirm(question, { confirmLabel: 'Delete' }))) return;
    const { error } = await backendClient.from('privilege_coupons').delete().eq('id', coupon.id);
    if (error) showToast(`Could not remove coupon: ${error.message}`, 'error');
    else load();
  };

  const addOffer = async ({ items }: CampaignContents) => {
    const label = newOffer.trim();
    if (!label) return;
    setAdding(true);
    const { error } = await backendClient
      .from('offer_campaign_items')
      .insert({ campaign_id: campaign.id, label, sort_order: items.length });
    setAdding(false);
    if (error) {
      showToast(`Could not add offer: ${error.message}`, 'error');
      return;
    }
    setNewOffer('');
    load();
  };

  const removeOffer = async (item: CampaignItem) => {
    const { error } = await backendClient.from('offer_campaign_items').delete().eq('id', item.id);
    if (error) showToast(`Could not remove offer: ${error.message}`, 'error');
    else load();
  };

  const toggleEdit = ({ coupons }: CampaignContents) => {
    if (!editMode) setRenameText(coupons.length ? couponPrefixOf(coupons[0].code) : '');
    setEditMode(!editMode);
  };

  return (
    <div className="flex flex-col gap-4">
      <button
        type="button"
        onClick={onBack}
        className="flex items-center gap-1 self-start text-sm font-semibold text-brand-700 hover:underline"
      >
        <ArrowLeft aria-hidden="true" className="h-4 w-4" />
        All campaigns
      </button>
      <div className={`${CARD} p-5`}>
        <h2 className="text-lg font-bold text-ink dark:text-white">{campaign.name}</h2>
        <InlineEditor
          shown={description || 'Add a description · edit'}
          initial={description ?? ''}
          placeholder="Short description shown to patients"
          save={async (text) => {
            const value = text.trim() || null;
            const { error } = await backendClient
              .from('offer_campaigns')
              .update({ description: value })
              .eq('id', campaign.id);
            if (error) {
              showToast(`Could not update description: ${error.message}`, 'error');
              return false;
            }
            setDescription(value);
            showToast('Campaign description updated.');
            return true;
          }}
        />
        <InlineEditor
          shown={`${validUntil ? `Valid until ${formatInstantDay(validUntil)}` : 'No expiry'} · edit`}
          initial={expiryEditorDate(validUntil)}
          type="date"
          save={async (date) => {
            const value = campaignExpiryInstant(date);
            const { error } = await backendClient
              .from('offer_campaigns')
              .update({ valid_until: value })
              .eq('id', campaign.id);
            if (error) {
              showToast(`Could not update expiry: ${error.message}`, 'error');
              return false;
            }
            setValidUntil(value);
            showToast('Campaign expiry updated.');
            return true;
          }}
        />
      </div>
      <ReadView
        read={contents}
        what="the campaign's offers and coupons"
        loading={<SectionLoader size="panel" />}
      >
        {(read) => {
          const { items, coupons } = read;
          const available = coupons.filter((coupon) => !coupon.is_used).length;
          return (
            <>
              <div className={`${CARD} p-5`}>
                <h3 className="font-semibold text-ink dark:text-white">Offers included</h3>
                <p className="text-sm text-ink-muted">
                  Changes here show up on the booking page immediately.
                </p>
                <div className="mt-3 flex flex-wrap gap-2">
                  {items.map((item) => (
                    <span
                      key={item.id}
                      className="inline-flex items-center gap-1 rounded-full bg-brand-50 px-3 py-1 text-sm text-brand-800"
                    >
                      {item.label}
                      <button
                        type="button"
                        title="Remove offer"
                        aria-label="Remove offer"
                        onClick={() => void removeOffer(item)}
                      >
                        <X aria-hidden="true" className="h-3.5 w-3.5" />
                      </button>
                    </span>
                  ))}
                </div>
                <div className="mt-3 flex gap-2">
                  <input
                    aria-label="New offer"
                    value={newOffer}
                    onChange={(event) => setNewOffer(event.target.value)}
                    onKeyDown={(event) => {
                      if (event.key === 'Enter') {
                        event.preventDefault();
                        if (!adding) void addOffer(read);
                      }
                    }}
                    placeholder="e.g. Whitening — 15% off"
                    className={INPUT}
                  />
                  <button
                    type="button"
                    disabled={adding || !newOffer.trim()}
                    onClick={() => void addOffer(read)}
                    className={SECONDARY_BUTTON}
                  >
                    Add offer
                  </button>
                </div>
              </div>
              <div className={`${CARD} p-5`}>
                <div className="flex flex-wrap items-center justify-between gap-3">
                  <div>
                    <h3 className="font-semibold text-ink dark:text-white">Coupon codes</h3>
                    <p className="text-sm text-ink-muted">
                      {available} available / {coupons.length} total
                    </p>
                  </div>
                  <div className="flex items-center gap-2">
                    <input
                      aria-label="How many coupons"
                      type="number"
                      min={1}
                      max={500}
                      value={countText}
                      onChange={(event) => setCountText(event.target.value)}
                      className={`${INPUT} w-24`}
                    />
                    <button
                      type="button"
                      disabled={generating}
                      onClick={() => void generate(read)}
                      className={PRIMARY_BUTTON}
                    >
                      {generating && <Spinner />}
                      Generate
                    </button>
                    <button
                      type="button"
                      title={editMode ? 'Done editing' : 'Edit coupons'}
                      aria-label={editMode ? 'Done editing' : 'Edit coupons'}
                      aria-pressed={editMode}
                      onClick={() => toggleEdit(read)}
                      className={`rounded-lg border p-2 ${editMode ? 'border-brand-700 bg-brand-50 text-brand-800' : 'border-gray-300 text-gray-600'}`}
                    >
                      <Pencil aria-hidden="true" className="h-4 w-4" />
                    </button>
                  </div>
                </div>
                {editMode && (
                  <div className="mt-4 rounded-xl border border-brand-100 bg-brand-50/50 p-4">
                    <label className="text-sm font-medium text-ink" htmlFor="rename-prefix">
                      Rename every coupon&apos;s prefix to:
                    </label>
                    <div className="mt-2 flex gap-2">
                      <input
                        id="rename-prefix"
                        value={renameText}
                        onChange={(event) => setRenameText(event.target.value)}
                        placeholder="e.g. QUENSIRA"
                        className={`${INPUT} uppercase`}
                      />
                      <button
                        type="button"
                        disabled={renaming || !renameText.trim()}
                        onClick={() => void rename(read)}
                        className={PRIMARY_BUTTON}
                      >
                        {renaming && <Spinner />}
                        Apply to all
                      </button>
                    </div>
                    <p className="mt-2 text-xs text-ink-muted">
                      Existing codes keep working — only the word before the dash changes. Use the
                      trash icon below to remove one.
                    </p>
                  </div>
                )}
                <div className="mt-4 max-h-[420px] overflow-y-auto">
                  {coupons.length === 0 ? (
                    <p className="py-6 text-center text-sm text-ink-muted">
                      No coupons yet — generate some above.
                    </p>
                  ) : (
                    <ul className="grid grid-cols-[repeat(auto-fill,minmax(12.5rem,1fr))] gap-2">
                      {coupons.map((coupon) => (
                        <li
                          key={coupon.id}
                          data-testid="coupon-tile"
                          className={`flex items-center justify-between gap-2 rounded-lg border p-3 ${
                            coupon.is_used
                              ? 'border-gray-200 bg-gray-100 text-gray-500 dark:border-slate-700 dark:bg-slate-800'
                              : 'border-gray-200 dark:border-slate-700'
                          }`}
                        >
                          <div className="min-w-0">
                            <p
                              className={`font-mono text-sm font-semibold break-all ${coupon.is_used ? 'line-through' : 'text-ink dark:text-white'}`}
                            >
                              {coupon.code}
                            </p>
                            <p className="text-xs text-ink-muted">
                              {coupon.is_used ? coupon.used_by_name || 'Used' : 'Available'}
                            </p>
                          </div>
                          {!coupon.is_used && (
                            <div className="flex shrink-0 gap-1">
                              <button
                                type="button"
                                title="Copy code"
                                aria-label="Copy code"
                                onClick={() => copy(coupon.code)}
                                className="rounded p-1 text-gray-500 hover:bg-gray-100"
                              >
                                {copied === coupon.code ? (
                                  <Check aria-hidden="true" className="h-4 w-4 text-green-600" />
                                ) : (
                                  <Copy aria-hidden="true" className="h-4 w-4" />
                                )}
                              </button>
                              {editMode && (
                                <button
                                  type="button"
                                  title="Remove coupon"
                                  aria-label="Remove coupon"
                                  onClick={() => void removeCoupon(coupon)}
                                  className="rounded p-1 text-red-500 hover:bg-red-50"
                                >
                                  <Trash2 aria-hidden="true" className="h-4 w-4" />
                                </button>
                              )}
                            </div>
                          )}
                        </li>
                      ))}
                    </ul>
                  )}
                </div>
              </div>
            </>
          );
        }}
      </ReadView>
    </div>
  );
}

function InlineEditor({
  shown,
  initial,
  placeholder,
  type = 'text',
  save,
}: {
  shown: string;
  initial: string;
  placeholder?: string;
  type?: string;
  save(value: string): Promise<boolean>;
}) {
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(initial);
  const [saving, setSaving] = useState(false);
  if (!editing) {
    return (
      <button
        type="button"
        onClick={() => {
          setValue(initial);
          setEditing(true);
        }}
        className="mt-1 block text-left text-sm text-ink-muted underline decoration-dotted underline-offset-4"
      >
        {shown}
      </button>
    );
  }
  return (
    <div className="mt-2 flex flex-wrap gap-2">
      <input
        type={type}
        value={value}
        placeholder={placeholder}
        onChange={(event) => setValue(event.target.value)}
        className={`${INPUT} sm:w-72`}
      />
      <button
        type="button"
        disabled={saving}
        onClick={async () => {
          setSaving(true);
          const done = await save(value);
          setSaving(false);
          if (done) setEditing(false);
        }}
        className={PRIMARY_BUTTON}
      >
        Save
      </button>
      <button type="button" onClick={() => setEditing(false)} className={SECONDARY_BUTTON}>
        Cancel
      </button>
    </div>
  );
}
