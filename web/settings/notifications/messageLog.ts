export interface MessageLogRow {
  id: string;
  channel: string | null;
  event_key: string | null;
  recipient: string | null;
  status: string | null;
  cost: number | string | null;
  created_at: string;
  error_message: string | null;
  variables: Record<string, string | number> | null;
}

export type ShownChannel = 'Email' | 'WhatsApp';
export type ShownStatus = 'Sent' | 'Failed' | 'Queued';

export interface LogEntry {
  id: string;
  time: string;
  channel: ShownChannel;
  recipient: string;
  event: string;
  status: ShownStatus;
  cost: number | null;
  error: string | null;
  variables: Record<string, string | number> | null;
}

function costOf(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

export function toLogEntry(row: MessageLogRow): LogEntry {
  return {
    id: row.id,
    time: row.created_at,
    channel: row.channel === 'email' ? 'Email' : 'WhatsApp',
    recipient: row.recipient ?? '',
    event: row.event_key ?? '',
    status: row.status === 'sent' ? 'Sent' : row.status === 'failed' ? 'Failed' : 'Queued',
    cost: costOf(row.cost),
    error: row.error_message,
    variables: row.variables && typeof row.variables === 'object' ? row.variables : null,
  };
}

/** Sent WhatsApp messages of the month and what they cost. */
export function monthFigures(rows: readonly Pick<MessageLogRow, 'channel' | 'status' | 'cost'>[]) {
  const sent = rows.filter((row) => row.channel !== 'email' && row.status === 'sent');
  return { sent: sent.length, spend: sent.reduce((sum, row) => sum + (costOf(row.cost) ?? 0), 0) };
}

/** The first of this month at local midnight, where the month figures start. */
export function monthStart(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), 1);
}

export type ChannelFilter = 'All Channels' | ShownChannel;
export type StatusFilter = 'All Status' | ShownStatus;

export function filterLog(
  entries: readonly LogEntry[],
  channel: ChannelFilter,
  status: StatusFilter,
): LogEntry[] {
  return entries.filter(
    (entry) =>
      (channel === 'All Channels' || entry.channel === channel) &&
      (status === 'All Status' || entry.status === status),
  );
}

/** The log's cost column: three decimals, or "—" for none or 0. */
export function costText(cost: number | null): string {
  return cost ? `₹${cost.toFixed(3)}` : '—';
}
