// The dashboard's reads: the cards' figures and the drill-down sheets' figures and pages as
// the server counts them; the schedule reads today's rows with what its rows show.
import { backendClient } from '../../foundation/backend/backendClient';
import type { CardAnswer, CardPeriod } from './dashboardFigures';
import type { Row } from './dashboardPeriods';
import type { SheetAnswer, SheetArgs } from './dashboardSheets';

/** The answer of a read, or why it failed: a failed read is never drawn as figures or rows. */
export type Read<T> = { data: T; error: null } | { data: null; error: { message: string } };

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);

/** Checks the shape of what `dashboard_cards` answered for `periods`. */
function cardAnswer(data: unknown, periods: number): CardAnswer | null {
  if (!data || typeof data !== 'object') return null;
  const { outstanding, periods: figures } = data as Record<string, unknown>;
  if (!isCount(outstanding) || !Array.isArray(figures) || figures.length !== periods) return null;
  const valid = figures.every(
    (one: unknown) =>
      !!one &&
      typeof one === 'object' &&
      ['patients', 'appointments', 'revenue'].every((key) =>
        isCount((one as Record<string, unknown>)[key]),
      ),
  );
  return valid ? (data as CardAnswer) : null;
}

/** The cards' figures for each period, counted by the server for the caller's clinic. */
export async function readCards(periods: CardPeriod[]): Promise<Read<CardAnswer>> {
  const { data, error } = await backendClient.rpc<CardAnswer>('dashboard_cards', {
    p_periods: periods,
  });
  if (error) return { data: null, error };
  const answer = cardAnswer(data, periods.length);
  return answer
    ? { data: answer, error: null }
    : { data: null, error: { message: 'The figures came back incomplete.' } };
}

export const SCHEDULE_COLUMNS =
  'id, patient_id, date, time, notes, status, checked_in_at, patients(name, phone)';

/** The appointments of the local day `dayKey` (YYYY-MM-DD) with what the schedule shows. */
export async function readScheduleRows(clinicId: string, dayKey: string): Promise<Read<Row[]>> {
  const { data, error } = await backendClient
    .from<Row>('appointments')
    .select(SCHEDULE_COLUMNS)
    .eq('clinic_id', clinicId)
    .eq('date', dayKey)
    .order('date', { ascending: false });
  return error ? { data: null, error } : { data: data ?? [], error: null };
}

/**
 * A sheet's figures (unless `figures` is false) and the page of its list from `offset`, as
 * the server counts them for the caller's current clinic.
 */
export async function readSheetPage(
  args: SheetArgs,
  offset: number,
  limit: number,
  figures: boolean,
): Promise<{ data: SheetAnswer | null; error: { message: string } | null }> {
  const { data, error } = await backendClient.rpc<SheetAnswer>('dashboard_sheet', {
    ...args,
    p_offset: offset,
    p_limit: limit,
    p_figures: figures,
  });
  if (error) return { data: null, error };
  if (!data || !Array.isArray(data.rows) || (figures && !data.figures))
    return { data: null, error: { message: 'The sheet answered no figures.' } };
  return { data, error: null };
}
