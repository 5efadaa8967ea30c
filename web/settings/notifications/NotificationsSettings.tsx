import { BarChart3, ListChecks, MessageSquareText, RefreshCw, ScrollText } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useAuth } from '../../foundation/auth/AuthProvider';
import { backendClient } from '../../foundation/backend/backendClient';
import type { BackendResult } from '../../foundation/backend/types';
import { readData, useRead } from '../../foundation/backend/useRead';
import { ReadView } from '../../foundation/ui/ReadView';
import { useCurrentClinic } from '../../foundation/clinic/useCurrentClinic';
import { sendNotification } from '../../foundation/notifications/sendNotification';
import { usePermissions } from '../../foundation/permissions/usePermissions';
import { useToast } from '../../foundation/ui/ToastProvider';
import { MessageLogsTab } from './MessageLogsTab';
import {
  monthFigures,
  monthStart,
  toLogEntry,
  type LogEntry,
  type MessageLogRow,
} from './messageLog';
import { enabledFromRows, notificationTestVariables, preferenceRows } from './notificationEvents';
import { PreferencesTab } from './PreferencesTab';
import { sendOutcome } from './sendOutcome';
import { SectionLoader } from '../../foundation/ui/Spinner';

type Tab = 'overview' | 'preferences' | 'logs';
const NO_CLINIC = 'Still loading clinic info — please wait a moment and try again.';

async function readMonth(
  clinicId: string,
): Promise<BackendResult<{ sent: number; spend: number }>> {
  const { data, error } = await backendClient
    .from<MessageLogRow>('message_logs')
    .select('channel, status, cost, created_at')
    .eq('clinic_id', clinicId)
    .gte('created_at', monthStart(new Date()).toISOString());
  return error ? { data: null, error } : { data: monthFigures(data ?? []), error: null };
}

async function readLog(clinicId: string): Promise<BackendResult<LogEntry[]>> {
  const { data, error } = await backendClient
    .from<MessageLogRow>('message_logs')
    .select('id, channel, event_key, recipient, status, cost, created_at, error_message, variables')
    .eq('clinic_id', clinicId)
    .order('created_at', { ascending: false })
    .limit(100);
  return error ? { data: null, error } : { data: (data ?? []).map(toLogEntry), error: null };
}

function readPreferences(clinicId: string) {
  return backendClient
    .from<{ event_key: string; whatsapp_enabled: boolean | null }>('notification_preferences')
    .select('event_key, whatsapp_enabled')
    .eq('clinic_id', clinicId);
}

/** The phone of the user's own staff row, the current clinic's first. */
async function readOwnPhone(userId: string, clinicId: string): Promise<string | null> {
  const { data, error } = await backendClient
    .from<{ clinic_id: string; phone: string | null }>('staff')
    .select('clinic_id, phone')
    .eq('user_id', userId);
  if (error) console.error('Could not read your staff profile:', error.message);
  const rows = (data ?? []).filter((row) => row.phone);
  return (rows.find((row) => row.clinic_id === clinicId) ?? rows[0])?.phone ?? null;
}

/** Which WhatsApp messages the clinic sends, what they cost, and the log of recent ones. */
export function NotificationsSettings() {
  const { clinicId } = useCurrentClinic();
  const { user } = useAuth();
  const { showToast } = useToast();
  const { can } = usePermissions();
  // Saving upserts the switches: it adds the rows still missing and changes the stored ones.
  const mayChangePreferences = ['staff', 'settings'].some(
    (module) => can(module, 'write') && can(module, 'edit'),
  );
  const [tab, setTab] = useState<Tab>('overview');
  const month = useRead(() => (clinicId ? readMonth(clinicId) : null), [clinicId]);
  const log = useRead(() => (clinicId ? readLog(clinicId) : null), [clinicId]);
  const prefs = useRead(() => (clinicId ? readPreferences(clinicId) : null), [clinicId]);
  // The switches as edited, starting from the stored ones each time they are read.
  const [enabled, setEnabled] = useState<Record<string, boolean>>(() => enabledFromRows([]));
  const storedPrefs = readData(prefs);
  useEffect(() => {
    if (storedPrefs) setEnabled(enabledFromRows(storedPrefs));
  }, [storedPrefs]);
  const [savingPrefs, setSavingPrefs] = useState(false);
  const [phone, setPhone] = useState<string | null>(null);
  const [testing, setTesting] = useState<string | null>(null);
  const [retrying, setRetrying] = useState<string | null>(null);

  useEffect(() => {
    if (!user || !clinicId) return;
    void readOwnPhone(user.id, clinicId).then(setPhone);
  }, [user, clinicId]);

  const refresh = () => {
    month.retry();
    log.retry();
    prefs.retry();
  };

  const savePreferences = async () => {
    if (!clinicId) return showToast(NO_CLINIC, 'error');
    setSavingPrefs(true);
    const { error } = await backendClient
      .from('notification_preferences')
      .upsert(preferenceRows(clinicId, enabled, new Date()), { onConflict: 'clinic_id,event_key' });
    setSavingPrefs(false);
    if (error) showToast(`Could not save preferences: ${error.message}`, 'error');
    else showToast('Notification preferences saved.');
  };

  const test = async (eventKey: string, label: string) => {
    if (!clinicId) return showToast(NO_CLINIC, 'error');
    if (!phone)
      return showToast('No phone number on your staff profile to send a test to.', 'error');
    setTesting(eventKey);
    const variables = notificationTestVariables(eventKey, new Date(), window.location.origin);
    const outcome = sendOutcome(await sendNotification(clinicId, eventKey, phone, variables));
    setTesting(null);
    if (outcome.kind === 'failed')
      showToast(`Test failed for "${label}": ${outcome.reason}`, 'error');
    else if (outcome.kind === 'skipped')
      showToast(`"${label}" is disabled in preferences, so the test was skipped.`, 'error');
    else showToast(`Test message for "${label}" sent to ${phone}.`);
    log.retry();
  };

  const retry = async (entry: LogEntry) => {
    if (!clinicId || !entry.variables) return;
    setRetrying(entry.id);
    const outcome = sendOutcome(
      await sendNotification(clinicId, entry.event, entry.recipient, entry.variables),
    );
    setRetrying(null);
    if (outcome.kind === 'failed') showToast(`Retry failed: ${outcome.reason}`, 'error');
    else if (outcome.kind === 'skipped')
      showToast('Retry skipped: this event is disabled in preferences.', 'error');
    else showToast('Message resent.');
    log.retry();
  };

  const tabs: { key: Tab; label: string; icon: typeof BarChart3 }[] = [
    { key: 'overview', label: 'Overview', icon: BarChart3 },
    { key: 'preferences', label: 'Preferences', icon: ListChecks },
    { key: 'logs', label: 'Message Logs', icon: ScrollText },
  ];

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-5">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-xl font-bold text-ink dark:text-white">Notifications</h2>
          <p className="mt-1 text-sm text-ink-muted">
            Manage channels, preferences, and message delivery
          </p>
        </div>
        <button
          type="button"
          title="Refresh"
          aria-label="Refresh"
          onClick={refresh}
          className="rounded-lg border border-gray-300 p-2 text-ink hover:bg-gray-50 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800"
        >
          <RefreshCw aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      <nav
        role="tablist"
        className="flex gap-1 overflow-x-auto border-b border-gray-200 dark:border-slate-800"
      >
        {tabs.map(({ key, label, icon: Icon }) => (
          <button
            key={key}
            role="tab"
            aria-selected={tab === key}
            onClick={() => setTab(key)}
            className={`flex items-center gap-2 border-b-2 px-3 py-2 text-sm font-medium whitespace-nowrap ${
              tab === key
                ? 'border-brand-700 text-brand-800 dark:text-brand-300'
                : 'border-transparent text-ink-muted'
            }`}
          >
            <Icon aria-hidden="true" className="h-4 w-4" />
            {label}
          </button>
        ))}
      </nav>

      {tab === 'overview' && (
        <section className="max-w-md rounded-2xl border border-gray-200 bg-white p-5 shadow-sm dark:border-slate-800 dark:bg-slate-900">
          <div className="flex items-center gap-3">
            <span className="flex h-10 w-10 items-center justify-center rounded-xl bg-green-50 text-green-600 dark:bg-green-950">
              <MessageSquareText aria-hidden="true" className="h-5 w-5" />
            </span>
            <div className="flex-1">
              <h3 className="font-semibold text-ink dark:text-white">WhatsApp</h3>
              <p className="text-xs text-ink-muted">₹0.115 utility / ₹0.8631 marketing</p>
            </div>
            <span className="rounded-full bg-green-50 px-2.5 py-0.5 text-xs font-semibold text-green-700 dark:bg-green-950 dark:text-green-300">
              Active
            </span>
          </div>
          <ReadView
            read={month}
            what="this month's messages"
            className="mt-5 p-4"
            loading={
              <SectionLoader size="line" className="mt-5 text-sm text-ink-muted">
                Loading...
              </SectionLoader>
            }
          >
            {(figures) => (
              <dl className="mt-5 grid grid-cols-2 gap-4">
                <div>
                  <dt className="text-xs text-ink-muted">Sent This Month</dt>
                  <dd className="text-2xl font-bold text-ink dark:text-white">{figures.sent}</dd>
                </div>
                <div>
                  <dt className="text-xs text-ink-muted">Total spend</dt>
                  <dd className="text-2xl font-bold text-ink dark:text-white">
                    {`₹${figures.spend.toFixed(2)}`}
                  </dd>
                </div>
              </dl>
            )}
          </ReadView>
        </section>
      )}
      {tab === 'preferences' && prefs.status === 'failed' && (
        <ReadView read={prefs} what="your saved preferences">
          {() => null}
        </ReadView>
      )}
      {tab === 'preferences' && (
        <PreferencesTab
          enabled={enabled}
          loading={prefs.status === 'loading'}
          loaded={prefs.status === 'data'}
          saving={savingPrefs}
          mayChange={mayChangePreferences}
          testing={testing}
          onToggle={(key) => setEnabled((current) => ({ ...current, [key]: !current[key] }))}
          onSave={() => void savePreferences()}
          onTest={(key, label) => void test(key, label)}
        />
      )}
      {tab === 'logs' && (
        <ReadView read={log} what="the message log">
          {(entries) => (
            <MessageLogsTab
              entries={entries}
              retrying={retrying}
              onReload={log.retry}
              onRetry={(entry) => void retry(entry)}
            />
          )}
        </ReadView>
      )}
    </div>
  );
}
