import { deriveToothStatus, type ToothChartEntry } from './toothIdentity';

/** One change of the tooth panel, applied by the chart to every picked tooth. */
export type ToothChange = (entry: ToothChartEntry) => ToothChartEntry;

export type WorkType = 'planned' | 'existing';

function rederive(entry: ToothChartEntry): ToothChartEntry {
  const status = deriveToothStatus(entry);
  const next = { ...entry };
  if (status === undefined) delete next.status;
  else next.status = status;
  return next;
}

/** The conditions that every one of the entries has, in the first entry's order. */
export function sharedConditions(entries: readonly ToothChartEntry[]): string[] {
  if (entries.length === 0) return [];
  const [first, ...rest] = entries;
  return (first.conditions ?? []).filter((condition) =>
    rest.every((entry) => (entry.conditions ?? []).includes(condition)),
  );
}

/** Ticking a condition all picked teeth share removes it from all; else adds it where missing. */
export function toggleCondition(name: string, shared: readonly string[]): ToothChange {
  const removing = shared.includes(name);
  return (entry) => {
    const conditions = entry.conditions ?? [];
    const next = removing
      ? conditions.filter((condition) => condition !== name)
      : conditions.includes(name)
        ? conditions
        : [...conditions, name];
    return rederive({ ...entry, conditions: next });
  };
}

export function toggleSurface(code: string): ToothChange {
  return (entry) => {
    const surfaces = entry.surfaces ?? [];
    const next = surfaces.includes(code)
      ? surfaces.filter((surface) => surface !== code)
      : [...surfaces, code];
    return rederive({ ...entry, surfaces: next });
  };
}

/** Several changes applied in order as one. */
export function combineChanges(changes: readonly ToothChange[]): ToothChange {
  return (entry) => changes.reduce((current, change) => change(current), entry);
}

/** Findings text; the status is not touched. */
export function setFindings(text: string): ToothChange {
  return (entry) => ({ ...entry, findings: text });
}

export function setWorkType(workType: WorkType): ToothChange {
  return (entry) => {
    const next: ToothChartEntry = { ...entry, workType };
    if (entry.procedure) next.planStatus = workType === 'existing' ? 'completed' : 'planned';
    return rederive(next);
  };
}

/** A procedure picked in the panel: a price replaces the fee, none keeps the old one. */
export function setProcedure(
  name: string,
  price: number | null,
  panelWorkType: WorkType,
): ToothChange {
  return (entry) => {
    const next: ToothChartEntry = {
      ...entry,
      procedure: name,
      procedureQty: entry.procedureQty ?? 1,
      planStatus: panelWorkType === 'existing' ? 'completed' : 'planned',
    };
    const fee = price ?? entry.procedureFee;
    if (fee === undefined) delete next.procedureFee;
    else next.procedureFee = fee;
    return rederive(next);
  };
}

/** An entry with nothing but its label and name (empty lists and texts count as nothing). */
export function isEmptyChartEntry(entry: Record<string, unknown>): boolean {
  return Object.entries(entry).every(([key, value]) => {
    if (key === 'toothLabel' || key === 'toothName') return true;
    if (value === undefined || value === null) return true;
    if (typeof value === 'string') return value.length === 0;
    if (Array.isArray(value)) return value.length === 0;
    return false;
  });
}
