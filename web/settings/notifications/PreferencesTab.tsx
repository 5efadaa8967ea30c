import { LoaderCircle } from 'lucide-react';
import type { ReactNode } from 'react';
import {
  AUTOMATED_NOTIFICATIONS,
  NOTIFICATION_EVENTS,
  TAGS,
  type EventTag,
} from './notificationEvents';
import { SectionLoader } from '../../foundation/ui/Spinner';

const CARD =
  'rounded-2xl border border-gray-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900';
const TH = 'px-4 py-2 text-left text-xs font-semibold text-ink-muted uppercase';

function TagChip({ tag }: { tag: EventTag }) {
  const { emoji, label, color } = TAGS[tag];
  return (
    <span
      className={`rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap ${color}`}
    >{`${emoji} ${label}`}</span>
  );
}

function TestButton({ busy, onClick }: { busy: boolean; onClick(): void }) {
  return (
    <button
      type="button"
      disabled={busy}
      onClick={onClick}
      className="inline-flex items-center gap-1.5 rounded-lg border border-gray-300 px-3 py-1 text-xs font-medium text-ink hover:bg-gray-50 disabled:opacity-50 dark:border-slate-700 dark:text-slate-200 dark:hover:bg-slate-800"
    >
      {busy && <LoaderCircle aria-hidden="true" className="h-3 w-3 animate-spin" />}
      Test
    </button>
  );
}

function Card({
  title,
  line,
  right,
  children,
}: {
  title: string;
  line: string;
  right?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section aria-label={title} className={CARD}>
      <div className="flex flex-wrap items-start justify-between gap-3 border-b border-gray-100 p-5 dark:border-slate-800">
        <div>
          <h3 className="font-semibold text-ink dark:text-white">{title}</h3>
          <p className="text-sm text-ink-muted">{line}</p>
        </div>
        {right}
      </div>
      <div className="overflow-x-auto">{children}</div>
    </section>
  );
}

export function PreferencesTab({
  enabled,
  loading,
  loaded,
  saving,
  mayChange,
  testing,
  onToggle,
  onSave,
  onTest,
}: {
  enabled: Readonly<Record<string, boolean>>;
  loading: boolean;
  /** A read has succeeded: only then may a save write the switches over the stored choices. */
  loaded: boolean;
  saving: boolean;
  /** The user may store the switches; without that right they show the stored choices only. */
  mayChange: boolean;
  testing: string | null;
  onToggle(key: string): void;
  onSave(): void;
  onTest(key: string, label: string): void;
}) {
  return (
    <div className="flex flex-col gap-5">
      <Card
        title="Notification Preferences"
        line="Choose channel, enable/disable, and test each event."
        right={
          mayChange && (
            <button
              type="button"
              disabled={saving || loading || !loaded}
              onClick={onSave}
              className="rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {saving ? 'Saving...' : 'Save Preferences'}
            </button>
          )
        }
      >
        {loading ? (
          <SectionLoader size="line" className="p-5 text-sm text-ink-muted">
            Loading your saved preferences...
          </SectionLoader>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr>
                <th className={TH}>Event</th>
                <th className={TH}>Status</th>
                <th className={TH}>Test</th>
              </tr>
            </thead>
            <tbody>
              {NOTIFICATION_EVENTS.map(({ key, event, tag }) => {
                const on = enabled[key] ?? true;
                return (
                  <tr key={key} className="border-t border-gray-100 dark:border-slate-800">
                    <td className="px-4 py-2">
                      <div className="flex flex-wrap items-center gap-2">
                        <span className="text-ink dark:text-slate-100">{event}</span>
                        <TagChip tag={tag} />
                      </div>
                    </td>
                    <td className="px-4 py-2">
                      <label className="inline-flex items-center gap-2">
                        <button
                          type="button"
                          role="switch"
                          aria-checked={on}
                          aria-label={event}
                          disabled={!mayChange}
                          onClick={() => onToggle(key)}
                          className={`relative h-5 w-9 rounded-full transition disabled:cursor-not-allowed disabled:opacity-60 ${on ? 'bg-green-600' : 'bg-gray-300 dark:bg-slate-600'}`}
                        >
                          <span
                            className={`absolute top-0.5 h-4 w-4 rounded-full bg-white transition ${on ? 'left-4' : 'left-0.5'}`}
                          />
                        </button>
                        <span className="text-xs text-ink-muted">
                          {on ? 'Enabled' : 'Disabled'}
                        </span>
                      </label>
                    </td>
                    <td className="px-4 py-2">
                      <TestButton busy={testing === key} onClick={() => onTest(key, event)} />
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </Card>
      <Card
        title="Automated Notifications"
        line="System-sent messages to clinic owners — triggered automatically. Use Test to preview and send a sample."
      >
        <table className="w-full text-sm">
          <thead>
            <tr>
              <th className={TH}>Event</th>
              <th className={TH}>Test</th>
            </tr>
          </thead>
          <tbody>
            {AUTOMATED_NOTIFICATIONS.map(({ event, code }) => (
              <tr key={code} className="border-t border-gray-100 dark:border-slate-800">
                <td className="px-4 py-2">
                  <div className="flex items-center gap-2">
                    <span className="text-ink dark:text-slate-100">{event}</span>
                    <TagChip tag="Auto" />
                  </div>
                </td>
                <td className="px-4 py-2">
                  <TestButton busy={testing === code} onClick={() => onTest(code, event)} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Card>
    </div>
  );
}
