import { describe, expect, it } from 'vitest';
import { formatNextVisit } from './nextVisit';
import { buildVisitNarrative, type VisitNarrativeInput } from './visitNarrative';

const VISIT = new Date(2025, 2, 5, 10, 0);
const DATE = VISIT.toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });
const NO_FINDINGS =
  ' No examination findings were recorded at this visit, and no periodontal charting or BPE scores were entered.';
const NO_NEXT = 'No date or arrangements for a next visit were specified.';

const empty: VisitNarrativeInput = {
  visitDate: VISIT,
  dentalChart: {},
  softTissue: {},
  tmjData: {},
  nextVisit: 'Not specified',
};

describe('buildVisitNarrative', () => {
  it.each<[string, Partial<VisitNarrativeInput>, string[]]>([
    ['an empty case paper', {}, [`Visit of ${DATE}.${NO_FINDINGS}`, NO_NEXT]],
    [
      'findings only in a soft-tissue note',
      { softTissue: { tongue: { notes: 'Coated' } } },
      [
        `Visit of ${DATE}. Examination findings were recorded for this visit. No periodontal charting or BPE scores were entered.`,
        NO_NEXT,
      ],
    ],
    [
      'three teeth concerned, two with findings',
      {
        dentalChart: {
          a: { toothLabel: '16', findings: 'Deep pit' },
          b: { toothLabel: '26', conditions: ['Caries'] },
          c: { toothLabel: '36', findings: 'Mobile' },
          d: { findings: 'No label' },
        },
      },
      [
        `Visit of ${DATE}, relating to teeth 16, 26 and 36. Examination findings were recorded for tooth 16 ("Deep pit") and tooth 36 ("Mobile"). No periodontal charting or BPE scores were entered.`,
        NO_NEXT,
      ],
    ],
    [
      'a planned procedure moved to completed, and one entered as existing work',
      {
        dentalChart: {
          a: {
            toothLabel: '16',
            procedure: 'Root Canal',
            workType: 'planned',
            planStatus: 'completed',
            conditions: ['Caries', 'Fracture'],
            diagnosis: 'Ignored',
          },
          b: {
            toothLabel: '26',
            procedure: 'Crown',
            workType: 'existing',
            planStatus: 'completed',
          },
          c: { procedure: 'No label', planStatus: 'completed' },
        },
      },
      [
        `Visit of ${DATE}, relating to teeth 16 and 26.${NO_FINDINGS}`,
        'Root Canal of tooth 16 is recorded with a status of completed, while the entry for tooth 16 itself is marked as planned work. This discrepancy is noted as it stands in the record and should be clarified by the treating dentist. The recorded diagnosis is Caries, Fracture.',
        'Crown of tooth 26 is recorded with a status of completed. No diagnosis was recorded against the procedure.',
        NO_NEXT,
      ],
    ],
    [
      'region and side procedures, with a date for the next visit',
      {
        softTissue: {
          palate: { procedure: 'Biopsy', diagnosis: 'Ulcer', planStatus: 'in_progress' },
        },
        tmjData: { left: { procedure: 'Splint', planStatus: 'completed' } },
        nextVisit: '2025-03-12',
      },
      [
        `Visit of ${DATE}.${NO_FINDINGS}`,
        'Biopsy of the soft tissue findings is recorded with a status of in progress. The recorded diagnosis is Ulcer.',
        'Splint of the TMJ findings is recorded with a status of completed. No diagnosis was recorded against the procedure.',
        `The patient's next visit is scheduled for ${formatNextVisit('2025-03-12')}.`,
      ],
    ],
    [
      'one tooth, "Only if it hurts"',
      {
        dentalChart: { a: { toothLabel: '11', procedure: 'Scaling' } },
        nextVisit: 'Only if it hurts',
      },
      [
        `Visit of ${DATE}, relating to tooth 11.${NO_FINDINGS}`,
        'Scaling of tooth 11 is recorded with a status of planned. No diagnosis was recorded against the procedure.',
        'The patient was advised to return only if pain or swelling occurs, with no fixed review booked.',
      ],
    ],
    [
      '"Treatment complete"',
      { nextVisit: 'Treatment complete' },
      [
        `Visit of ${DATE}.${NO_FINDINGS}`,
        'Treatment was marked complete at this visit, with no further review scheduled.',
      ],
    ],
    [
      '"Decide later"',
      { nextVisit: 'Decide later' },
      [
        `Visit of ${DATE}.${NO_FINDINGS}`,
        'No fixed date was set for the next visit; this will be decided at a later time.',
      ],
    ],
    [
      'any other text',
      { nextVisit: 'After the lab' },
      [`Visit of ${DATE}.${NO_FINDINGS}`, 'Next visit: After the lab.'],
    ],
    ['an empty next visit', { nextVisit: '' }, [`Visit of ${DATE}.${NO_FINDINGS}`, NO_NEXT]],
  ])('%s', (_, record, paragraphs) => {
    expect(buildVisitNarrative({ ...empty, ...record })).toBe(paragraphs.join('\n\n'));
  });
});
