import { CheckCircle2 } from 'lucide-react';
import { useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import { useRead } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { PageHeader } from '../foundation/ui/PageHeader';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { isReviewLink, REVIEW_LINK_REFUSED, reviewLinkSaveFailure } from './engagement/reviewLink';
import { CARD, INPUT, PRIMARY_BUTTON, SECONDARY_BUTTON } from './OperationsUi';

interface SettingsLink {
  id: string;
  google_review_link: string | null;
}

/** The clinic's settings row (a clinic may have none yet) and the link stored on it. */
async function readReviewLink(): Promise<
  BackendResult<{ settingsId: string | null; link: string | null }>
> {
  const { data, error } = await backendClient
    .from<SettingsLink>('clinic_settings')
    .select('id, google_review_link')
    .limit(1)
    .maybeSingle();
  if (error) return { data: null, error };
  return {
    data: { settingsId: data?.id ?? null, link: data?.google_review_link || null },
    error: null,
  };
}

/** Where the clinic keeps the link patients get when asked for a Google review. */
export function GoogleReviewsPage() {
  const { clinicId } = useCurrentClinic();
  const { showToast } = useToast();
  // Nothing is written until the settings row was read: a failed read must not pass for "no
  // row", or Connect would try to insert a second one.
  const settings = useRead(readReviewLink, []);
  const { update } = settings;
  const [text, setText] = useState('');
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const value = text.trim();
    if (!isReviewLink(value)) {
      showToast(REVIEW_LINK_REFUSED, 'error');
      return;
    }
    if (settings.status !== 'data') return;
    const { settingsId } = settings.data;
    setSaving(true);
    let failure: { message: string; code?: string } | null;
    if (settingsId) {
      ({ error: failure } = await backendClient
        .from('clinic_settings')
        .update({ google_review_link: value })
        .eq('id', settingsId));
    } else {
      const { data, error } = await backendClient
        .from('clinic_settings')
        .insert({ clinic_id: clinicId, google_review_link: value })
        .select('id')
        .single();
      failure = error;
      if (!error && typeof data?.id === 'string') {
        const id = data.id;
        update((shown) => ({ ...shown, settingsId: id }));
      }
    }
    setSaving(false);
    if (failure) {
      showToast(reviewLinkSaveFailure(failure), 'error');
      return;
    }
    update((shown) => ({ ...shown, link: value }));
    setText('');
    setEditing(false);
    showToast('Google review link connected.');
  };

  const disconnect = async () => {
    const settingsId = settings.status === 'data' ? settings.data.settingsId : null;
    if (!settingsId) return;
    const { error } = await backendClient
      .from('clinic_settings')
      .update({ google_review_link: null })
      .eq('id', settingsId);
    if (error) {
      showToast(`Could not disconnect: ${error.message}`, 'error');
      return;
    }
    update((shown) => ({ ...shown, link: null }));
    showToast('Google review link disconnected.');
  };

  return (
    <div>
      <PageHeader title="Marketing" subtitle="Grow your reputation and reach more patients" />
      <div className="grid gap-4 lg:grid-cols-3">
        <section className={`${CARD} p-6 lg:col-span-2`}>
          <div className="flex items-center gap-3">
            <img src="/assets/images/google_icon.png" alt="Google" className="h-10 w-10" />
            <div>
              <h2 className="text-lg font-semibold text-ink dark:text-white">
                Ask patients for a Google review
              </h2>
              <p className="text-sm text-ink-muted">
                Turn happy patients into public reviews, automatically.
              </p>
            </div>
          </div>
          <p className="mt-4 text-sm text-ink">
            Paste your clinic&apos;s Google &quot;write a review&quot; link — from your Google
            Business Profile, tap <strong>Share → &quot;Ask for reviews&quot;</strong> to get it.
            Once connected, patients get this link over WhatsApp whenever you use &quot;Ask for a
            Google review&quot; from their profile.
          </p>
          <ReadView
            read={settings}
            what="the review link"
            loading={<SectionLoader size="panel" />}
            className="mt-4 p-4"
          >
            {({ link }) =>
              link && !editing ? (
                <div className="mt-4 flex flex-wrap items-center gap-3 rounded-xl border border-green-200 bg-green-50 p-4 dark:border-green-900 dark:bg-green-950">
                  <CheckCircle2 aria-hidden="true" className="h-5 w-5 text-green-600" />
                  <div className="min-w-0 flex-1">
                    <p className="text-sm font-semibold text-green-800 dark:text-green-200">
                      Connected
                    </p>
                    <p className="truncate text-sm text-green-700 dark:text-green-300">{link}</p>
                  </div>
                  <button
                    type="button"
                    onClick={() => {
                      setText(link);
                      setEditing(true);
                    }}
                    className={SECONDARY_BUTTON}
                  >
                    Edit
                  </button>
                  <button
                    type="button"
                    onClick={() => void disconnect()}
                    className={SECONDARY_BUTTON}
                  >
                    Disconnect
                  </button>
                </div>
              ) : (
                <div className="mt-4 flex flex-wrap gap-2">
                  <input
                    aria-label="Google review link"
                    value={text}
                    onChange={(event) => setText(event.target.value)}
                    placeholder="https://g.page/r/your-clinic/review"
                    className={`${INPUT} min-w-0 flex-1`}
                  />
                  <button
                    type="button"
                    disabled={saving || !text.trim()}
                    onClick={() => void save()}
                    className={PRIMARY_BUTTON}
                  >
                    {saving && <Spinner />}
                    {editing ? 'Save' : 'Connect this link'}
                  </button>
                  {editing && (
                    <button
                      type="button"
                      onClick={() => {
                        setEditing(false);
                        setText('');
                      }}
                      className={SECONDARY_BUTTON}
                    >
                      Cancel
                    </button>
                  )}
                </div>
              )
            }
          </ReadView>
          <p className="mt-4 text-sm text-ink-muted">
            <strong>Sending itself needs one more step:</strong> a WhatsApp template for review
            requests has to be approved in your MSG91/WhatsApp Business account first, and mapped to
            the &quot;Google Review Request&quot; event in Notifications.
          </p>
        </section>
        <div className="flex flex-col gap-4">
          <section className={`${CARD} p-5`}>
            <h3 className="font-semibold text-ink dark:text-white">How it reaches patients</h3>
            <p className="mt-1 text-sm text-ink-muted">
              From any patient&apos;s profile, use &quot;Ask for a Google review&quot; to send this
              link straight to their WhatsApp — no copy-pasting needed.
            </p>
          </section>
          <section className={`${CARD} p-5`}>
            <h3 className="font-semibold text-ink dark:text-white">Why it matters</h3>
            <p className="mt-1 text-sm text-ink-muted">
              More recent Google reviews improve how your clinic ranks in local search and builds
              trust with new patients before they ever call.
            </p>
          </section>
        </div>
      </div>
    </div>
  );
}
