/** A plain-English draft of the visit's clinical notes, written from what the record holds. */
import { formatNextVisit, isNextVisitDate, NOT_SPECIFIED } from './nextVisit';
import type { RegionMap } from './regionExam';
import type { ToothChartEntry } from './toothIdentity';

export interface VisitNarrativeInput {
  visitDate: Date | string;
  dentalChart: Record<string, ToothChartEntry>;
  softTissue: RegionMap;
  tmjData: RegionMap;
  nextVisit: string;
}

interface NarratedProcedure {
  procedure: string;
  location: string;
  diagnosis: string;
  planStatus: string;
  contradicts: boolean;
}

const STATUS_WORDS: Record<string, string> = {
  planned: 'planned',
  in_progress: 'in progress',
  completed: 'completed',
};

const NEXT_VISIT_SENTENCES: Record<string, string> = {
  'Only if it hurts':
    'The patient was advised to return only if pain or swelling occurs, with no fixed review booked.',
  'Treatment complete':
    'Treatment was marked complete at this visit, with no further review scheduled.',
  'Decide later': 'No fixed date was set for the next visit; this will be decided at a later time.',
};

/** "a", "a and b", "a, b and c". */
export function joinPhrases(phrases: readonly string[]): string {
  if (phrases.length <= 1) return phrases[0] ?? '';
  return `${phrases.slice(0, -1).join(', ')} and ${phrases[phrases.length - 1]}`;
}

const filled = (value: unknown): value is string =>
  typeof value === 'string' && value.trim() !== '';

function toothDiagnosis(entry: ToothChartEntry): string {
  const conditions = Array.isArray(entry.conditions) ? entry.conditions : [];
  if (conditions.length) return conditions.join(', ');
  return filled(entry.diagnosis) ? entry.diagnosis : '';
}

function openingParagraph(input: VisitNarrativeInput): string {
  const teeth = Object.values(input.dentalChart);
  const concerned = teeth
    .filter((e) => filled(e.findings) || (e.conditions?.length ?? 0) > 0 || filled(e.procedure))
    .filter((e) => filled(e.toothLabel))
    .map((e) => e.toothLabel as string);
  const regions = [...Object.values(input.softTissue), ...Object.values(input.tmjData)];
  const findingsExist =
    teeth.some((e) => filled(e.findings)) || regions.some((e) => filled(e.notes));

  const date = new Date(input.visitDate).toLocaleDateString('en-GB', {
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  });
  let text = `Visit of ${date}`;
  if (concerned.length === 1) text += `, relating to tooth ${concerned[0]}`;
  if (concerned.length > 1) text += `, relating to teeth ${joinPhrases(concerned)}`;
  text += '.';
  if (findingsExist) {
    const recorded = teeth
      .filter((e) => filled(e.findings) && filled(e.toothLabel))
      .map((e) => `tooth ${e.toothLabel} ("${e.findings}")`);
    text += ` Examination findings were recorded for ${recorded.length ? joinPhrases(recorded) : 'this visit'}.`;
    text += ' No periodontal charting or BPE scores were entered.';
  } else {
    text += ' No examination findings were recorded at this visit,';
    text += ' and no periodontal charting or BPE scores were entered.';
  }
  return text;
}

function proceduresOf(input: VisitNarrativeInput): NarratedProcedure[] {
  const list: NarratedProcedure[] = [];
  for (const entry of Object.values(input.dentalChart)) {
    if (!filled(entry.procedure) || !filled(entry.toothLabel)) continue;
    const planStatus = entry.planStatus ?? 'planned';
    list.push({
      procedure: entry.procedure,
      location: `tooth ${entry.toothLabel}`,
      diagnosis: toothDiagnosis(entry),
      planStatus,
      contradicts: entry.workType !== 'existing' && planStatus === 'completed',
    });
  }
  const regions: [RegionMap, string][] = [
    [input.softTissue, 'the soft tissue findings'],
    [input.tmjData, 'the TMJ findings'],
  ];
  for (const [map, location] of regions) {
    for (const entry of Object.values(map)) {
      if (!filled(entry.procedure)) continue;
      list.push({
        procedure: entry.procedure,
        location,
        diagnosis: filled(entry.diagnosis) ? entry.diagnosis : '',
        planStatus: entry.planStatus ?? 'planned',
        contradicts: false,
      });
    }
  }
  return list;
}

function procedureParagraph(item: NarratedProcedure): string {
  const word = STATUS_WORDS[item.planStatus] ?? 'planned';
  let text = `${item.procedure} of ${item.location} is recorded with a status of ${word}`;
  text += item.contradicts
    ? `, while the entry for ${item.location} itself is marked as planned work. This discrepancy is noted as it stands in the record and should be clarified by the treating dentist.`
    : '.';
  text += item.diagnosis
    ? ` The recorded diagnosis is ${item.diagnosis}.`
    : ' No diagnosis was recorded against the procedure.';
  return text;
}

function nextVisitParagraph(nextVisit: string): string {
  if (!nextVisit || nextVisit === NOT_SPECIFIED) {
    return 'No date or arrangements for a next visit were specified.';
  }
  if (isNextVisitDate(nextVisit)) {
    return `The patient's next visit is scheduled for ${formatNextVisit(nextVisit)}.`;
  }
  return NEXT_VISIT_SENTENCES[nextVisit] ?? `Next visit: ${nextVisit}.`;
}

/** The narrative: the opening, one paragraph per procedure and the next visit, blank-line apart. */
export function buildVisitNarrative(input: VisitNarrativeInput): string {
  return [
    openingParagraph(input),
    ...proceduresOf(input).map(procedureParagraph),
    nextVisitParagraph(input.nextVisit),
  ].join('\n\n');
}
