import {
  QUADRANTS,
  chartKey,
  parseChartKey,
  quadrantTeeth,
  toothForKey,
  toothName,
  type Dentition,
  type Numbering,
  type Quadrant,
  type ToothChartEntry,
} from './toothIdentity';
import type { ToothChange } from './toothChanges';

export const SELECTION_GROUPS: readonly { label: string; quadrants: readonly Quadrant[] }[] = [
  { label: 'UR', quadrants: ['UR'] },
  { label: 'UL', quadrants: ['UL'] },
  { label: 'LL', quadrants: ['LL'] },
  { label: 'LR', quadrants: ['LR'] },
  { label: 'Upper', quadrants: ['UR', 'UL'] },
  { label: 'Lower', quadrants: ['LR', 'LL'] },
  { label: 'All', quadrants: QUADRANTS },
];

/** Adds a group's keys of the dentition to the selection, never removing any. */
export function addGroup(
  selection: readonly string[],
  dentition: Dentition,
  quadrants: readonly Quadrant[],
): string[] {
  const keys = quadrants.flatMap((quadrant) =>
    quadrantTeeth(dentition, 'fdi', quadrant).map((tooth) => chartKey(dentition, tooth.id)),
  );
  return [...selection, ...keys.filter((key) => !selection.includes(key))];
}

export function toggleKey(selection: readonly string[], key: string): string[] {
  return selection.includes(key) ? selection.filter((k) => k !== key) : [...selection, key];
}

/** The selected keys of the dentition on screen. */
export function keysOnScreen(selection: readonly string[], dentition: Dentition): string[] {
  return selection.filter((key) => parseChartKey(key)?.dentition === dentition);
}

/** "1 tooth" or "3 teeth" */
export function teethCount(count: number): string {
  return `${count} ${count === 1 ? 'tooth' : 'teeth'}`;
}

/**
 * Applies one panel change to each key: from its entry (or an empty one), stamped with the
 * tooth's label and name in the numbering on screen.
 */
export function applyToKeys(
  keys: readonly string[],
  data: Readonly<Record<string, ToothChartEntry>>,
  numbering: Numbering,
  change: ToothChange,
): [string, ToothChartEntry][] {
  return keys.flatMap((key) => {
    const tooth = toothForKey(key, numbering);
    const parsed = parseChartKey(key);
    if (!tooth || !parsed) return [];
    const next = change({ ...(data[key] ?? {}) });
    return [
      [
        key,
        {
          ...next,
          toothLabel: tooth.label,
          toothName: toothName(tooth.quadrant, parsed.dentition, tooth.id) ?? '',
        },
      ],
    ];
  });
}
