import { localDateKey } from './patientRecords';

export interface MonthCell {
  key: string;
  day: number;
  inMonth: boolean;
}

/** The 42 local days of a month page, starting with the Sunday on or before the 1st. */
export function monthGrid(year: number, month: number): MonthCell[] {
  const first = new Date(year, month, 1);
  const start = 1 - first.getDay();
  return Array.from({ length: 42 }, (_, i) => {
    const day = new Date(year, month, start + i);
    return { key: localDateKey(day), day: day.getDate(), inMonth: day.getMonth() === month };
  });
}
