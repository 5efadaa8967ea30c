import { RefreshCw } from 'lucide-react';
import { useState } from 'react';
import {
  costText,
  filterLog,
  type ChannelFilter,
  type LogEntry,
  type StatusFilter,
} from './messageLog';
import { SectionLoader } from '../../foundation/ui/Spinner';

const TIME = new Intl.DateTimeFormat('en-IN', {
  day: '2-digit',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
});
const SELECT =
  'rounded-lg border border-gray-300 bg-white px-2 py-1.5 text-sm text-ink dark:border-slate-700 dark:bg-slate-800 dark:text-slate-100';
const TH = 'px-4 py-2 text-left text-xs font-semibold text-ink-muted uppercase';

const CHANNEL_CHIP = {
  Email: 'bg-blue-50 text-blue-700 dark:bg-blue-950 dark:text-blue-300',
  WhatsApp: 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300',
};
const STATUS_CHIP = {
  Sent: 'bg-blue-50 text-blue-700 dark:bg-blue-950 dark:text-blue-300',
  Queued: 'bg-gray-100 text-gray-600 dark:bg-slate-800 dark:text-slate-300',
  Failed: 'bg-red-50 text-red-700 dark:bg-red-950 dark:text-red-300',
};

export function MessageLogsTab({
  entries,
  retrying,
  onReload,
  onRetry,
}: {
  /** Null while the first read runs. */
  entries: LogEntry[] | null;
  retrying: string | null;
  onReload(): void;
  onRetry(entry: LogEntry): void;
}) {
  const [channel, setChannel] = useState<ChannelFilter>('All Channels');
  const [status, setStatus] = useState<StatusFilter>('All Status');
  const [openError, setOpenError] = useState<string | null>(null);
  const shown = filterLog(entries ?? [], channel, status);

  return (
    <section
      aria-label="Message Logs"
      className="rounded-2xl border border-gray-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900"
    >
      <div className="flex flex-wrap items-center gap-3 border-b border-gray-100 p-5 dark:border-slate-800">
        <div className="flex-1">
          <h3 className="font-semibold text-ink dark:text-white">Message Logs</h3>
          <p className="text-sm text-ink-muted">{shown.length} total messages</p>
        </div>
        <select
          aria-label="Channel"
          className={SELECT}
          value={channel}
          onChange={(e) => setChannel(e.target.value as ChannelFilter)}
        >
          {['All Channels', 'WhatsApp'].map((option) => (
            <option key={option}>{option}</option>
          ))}
        </select>
        <select
          aria-label="Status"
          className={SELECT}
          value={status}
          onChange={(e) => setStatus(e.target.value as StatusFilter)}
        >
          {['All Status', 'Sent', 'Queued', 'Failed'].map((option) => (
            <option key={option}>{option}</option>
          ))}
        </select>
        <button
          type="button"
          aria-label="Reload log"
          title="Reload log"
          onClick={onReload}
          className="rounded-lg border border-gray-300 p-2 dark:border-slate-700 dark:text-slate-200"
        >
          <RefreshCw aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      <div className="overflow-x-auto">
        <table className="w-full min-w-[44rem] text-sm">
          <thead>
            <tr>
              {['Time', 'Channel', 'Recipient', 'Event', 'Status', 'Cost', ''].map((heading, i) => (
                <th key={i} className={TH}>
                  {heading}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.length === 0 ? (
              <tr>
                <td colSpan={7} className="py-10 text-center text-ink-muted">
                  {entries === null ? (
                    <SectionLoader size="line" className="">
                      Loading...
                    </SectionLoader>
                  ) : (
                    'No messages yet.'
                  )}
                </td>
              </tr>
            ) : (
              shown.map((entry) => (
                <tr
                  key={entry.id}
                  className="border-t border-gray-100 align-top dark:border-slate-800"
                >
                  <td className="px-4 py-2 whitespace-nowrap text-ink-muted">
                    {TIME.format(new Date(entry.time))}
                  </td>
                  <td className="px-4 py-2">
                    <span
                      className={`rounded-full px-2 py-0.5 text-xs font-medium ${CHANNEL_CHIP[entry.channel]}`}
                    >
                      {entry.channel}
                    </span>
                  </td>
                  <td className="px-4 py-2 text-ink dark:text-slate-100">{entry.recipient}</td>
                  <td className="px-4 py-2 text-ink dark:text-slate-100">{entry.event}</td>
                  <td className="max-w-[14rem] px-4 py-2">
                    <span
                      className={`rounded-full px-2 py-0.5 text-xs font-medium ${STATUS_CHIP[entry.status]}`}
                    >
                      {entry.status}
                    </span>
                    {entry.status === 'Failed' &&
                      entry.error &&
                      (openError === entry.id ? (
                        <p className="mt-1 text-xs break-words text-red-700 dark:text-red-300">
                          {entry.error}{' '}
                          <button
                            type="button"
                            className="underline"
                            onClick={() => setOpenError(null)}
                          >
                            hide
                          </button>
                        </p>
                      ) : (
                        <button
                          type="button"
                          title="Click to see the full error"
                          onClick={() => setOpenError(entry.id)}
                          className="mt-1 block max-w-full truncate text-left text-xs text-red-700 dark:text-red-300"
                        >
                          {entry.error}
                        </button>
                      ))}
                  </td>
                  <td className="px-4 py-2 whitespace-nowrap text-ink dark:text-slate-100">
                    {costText(entry.cost)}
                  </td>
                  <td className="px-4 py-2">
                    {entry.status === 'Failed' &&
                      entry.channel === 'WhatsApp' &&
                      entry.variables && (
                        <button
                          type="button"
                          disabled={retrying === entry.id}
                          onClick={() => onRetry(entry)}
                          className="rounded-lg border border-gray-300 px-2.5 py-1 text-xs font-medium text-ink disabled:opacity-50 dark:border-slate-700 dark:text-slate-200"
                        >
                          {retrying === entry.id ? 'Retrying...' : 'Retry'}
                        </button>
                      )}
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}
