/** The diagnosis list as the conditions picker shows it: rows, search and groups. */

export interface ConditionRow {
  id: string;
  name: string;
  category: string;
  description: string | null;
}

export const CONDITION_GROUP_ORDER: readonly string[] = [
  'Bacterial & Infectious',
  'Physical Damage & Wear',
  'Alignment, Growth & Development',
  'Gum & Supporting Structures',
  'Sensitivity & Appearance',
];

const DESCRIPTION_COLUMNS = ['description', 'notes', 'details', 'desc', 'note'];

/** Rows without a name are skipped; the rest sorted by name in the user's locale order. */
export function toConditionRows(rows: readonly Record<string, unknown>[]): ConditionRow[] {
  const result: ConditionRow[] = [];
  for (const row of rows) {
    if (typeof row.name !== 'string' || !row.name.trim()) continue;
    const description = DESCRIPTION_COLUMNS.map((column) => row[column]).find(
      (value): value is string => typeof value === 'string' && value.trim() !== '',
    );
    result.push({
      id: String(row.id ?? row.name),
      name: row.name,
      category: typeof row.category === 'string' ? row.category.trim() : '',
      description: description ?? null,
    });
  }
  return result.sort((a, b) => a.name.localeCompare(b.name));
}

export function searchConditions(rows: readonly ConditionRow[], search: string): ConditionRow[] {
  const text = search.trim().toLowerCase();
  if (!text) return [...rows];
  return rows.filter(
    (row) => row.name.toLowerCase().includes(text) || row.category.toLowerCase().includes(text),
  );
}

/** Known groups first in their order, then others alphabetically, then "Other". */
export function groupConditions(
  rows: readonly ConditionRow[],
): { group: string; rows: ConditionRow[] }[] {
  const groups = new Map<string, ConditionRow[]>();
  for (const row of rows) {
    const group = row.category || 'Other';
    groups.set(group, [...(groups.get(group) ?? []), row]);
  }
  const rank = (group: string) => {
    if (group === 'Other') return [2, 0] as const;
    const known = CONDITION_GROUP_ORDER.indexOf(group);
    return known >= 0 ? ([0, known] as const) : ([1, 0] as const);
  };
  return [...groups.keys()]
    .sort((a, b) => {
      const [ra, ia] = rank(a);
      const [rb, ib] = rank(b);
      return ra - rb || ia - ib || a.localeCompare(b);
    })
    .map((group) => ({ group, rows: groups.get(group)! }));
}
