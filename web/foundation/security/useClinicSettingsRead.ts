import { useRead, type Read } from '../backend/useRead';
import { readCurrentClinicSettings, type ClinicSettingsRow } from './masterPassword';

/** What a screen has of the current clinic's settings row: loading, failed, or the row (or none). */
export type ClinicSettingsRead = Read<{ row: ClinicSettingsRow | null }>;

/** Reads the current clinic's settings row once the screen opens, with Try again. */
export function useClinicSettingsRead(): ClinicSettingsRead {
  return useRead(readCurrentClinicSettings, []);
}
