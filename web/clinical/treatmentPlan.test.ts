import { describe, expect, it } from 'vitest';
import type { CasePaperRecord } from './casePaperRecord';
import {
  buildPlanItems,
  hasNewCompletion,
  lineTotal,
  parsePlanItemId,
  planTotal,
  removePlanItem,
  setPlanQty,
  type TreatmentPlanItem,
} from './treatmentPlan';

type Maps = Pick<CasePaperRecord, 'dentalChart' | 'softTissue' | 'tmjData'>;

const maps: Maps = {
  dentalChart: {
    'adult:UR3': {
      toothLabel: '16',
      toothName: 'UR 1st Molar',
      conditions: ['Caries', 'Fracture'],
      diagnosis: 'Own text',
      procedure: 'Root Canal',
      procedureFee: 4500,
      status: 'planned',
    },
    'adult:UL1': { toothLabel: '21', conditions: ['Caries'] },
    'adult:LL6': { procedure: 'Scaling', diagnosis: 'Calculus', planStatus: 'in_progress' },
  },
  softTissue: {
    tongue: { status: 'inflamed', diagnosis: 'Glossitis', procedure: 'Biopsy', procedureFee: 800 },
    'odd:key': { procedure: 'Laser', procedureQty: 2, procedureFee: 100, planStatus: 'completed' },
  },
  tmjData: {
    left: { procedure: 'Splint', procedureFee: 3000, procedureQty: 3 },
    elbow: { procedure: 'Wrap' },
  },
};

describe('plan items', () => {
  it('are read off the three maps in order, one per entry with a procedure', () => {
    const rows = buildPlanItems(maps).map((item) => [
      item.id,
      item.label,
      item.subLabel,
      item.diagnosis,
      item.procedureQty,
      item.planStatus,
    ]);
    expect(rows).toEqual([
      ['tooth:adult:UR3', '#16', 'UR 1st Molar', 'Caries, Fracture', 1, 'planned'],
      ['tooth:adult:LL6', 'Tooth', undefined, 'Calculus', 1, 'in_progress'],
      ['soft_tissue:tongue', 'Tongue', undefined, 'Glossitis', 1, 'planned'],
      ['soft_tissue:odd:key', 'odd:key', undefined, undefined, 2, 'completed'],
      ['tmj:left', 'Left TMJ', undefined, undefined, 3, 'planned'],
      ['tmj:elbow', 'TMJ', undefined, undefined, 1, 'planned'],
    ]);
  });

  it.each([
    ['tooth:adult:UR3', { source: 'tooth', key: 'adult:UR3' }],
    ['soft_tissue:odd:key', { source: 'soft_tissue', key: 'odd:key' }],
    ['tmj:left', { source: 'tmj', key: 'left' }],
    ['other:left', null],
    ['nocolon', null],
  ])('id %s names its source and key', (id, expected) => {
    expect(parsePlanItemId(id)).toEqual(expected);
  });

  it('totals fee times quantity, no fee counting 0', () => {
    const items = buildPlanItems(maps);
    expect(items.map(lineTotal)).toEqual([4500, 0, 800, 200, 9000, 0]);
    expect(planTotal(items)).toBe(14500);
  });

  it('removal strips the procedure; a tooth is drawn plain, a region keeps its examination', () => {
    let record = removePlanItem(maps, { id: 'tooth:adult:UR3' });
    record = removePlanItem(record, { id: 'soft_tissue:tongue' });
    expect(record.dentalChart['adult:UR3']).toEqual({
      toothLabel: '16',
      toothName: 'UR 1st Molar',
      conditions: ['Caries', 'Fracture'],
      diagnosis: 'Own text',
    });
    expect(record.softTissue.tongue).toEqual({ status: 'inflamed', diagnosis: 'Glossitis' });
    expect(buildPlanItems(record).map((item) => item.id)).not.toContain('tooth:adult:UR3');
    expect(maps.dentalChart['adult:UR3'].procedure).toBe('Root Canal');
  });

  it('quantity never goes below 1', () => {
    expect(setPlanQty(maps, { id: 'tmj:left' }, 0).tmjData.left.procedureQty).toBe(1);
    expect(setPlanQty(maps, { id: 'tmj:left' }, 4).tmjData.left.procedureQty).toBe(4);
  });
});

const item = (id: string, planStatus: TreatmentPlanItem['planStatus'], fee?: number) =>
  ({
    id,
    source: 'tooth',
    label: '#16',
    procedure: 'Filling',
    procedureFee: fee,
    procedureQty: 1,
    planStatus,
  }) as TreatmentPlanItem;

describe('the plan watch', () => {
  it.each<[string, TreatmentPlanItem[] | null, TreatmentPlanItem[], boolean]>([
    ['the first list seen, though completed', null, [item('a', 'completed', 500)], false],
    [
      'planned to completed, priced',
      [item('a', 'planned', 500)],
      [item('a', 'completed', 500)],
      true,
    ],
    [
      'in progress to completed',
      [item('a', 'in_progress', 500)],
      [item('a', 'completed', 500)],
      true,
    ],
    ['completed with no fee', [item('a', 'planned')], [item('a', 'completed')], false],
    ['completed with a fee of 0', [item('a', 'planned', 0)], [item('a', 'completed', 0)], false],
    [
      'already completed before',
      [item('a', 'completed', 500)],
      [item('a', 'completed', 900)],
      false,
    ],
    ['entering already completed', [], [item('a', 'completed', 500)], true],
    [
      'completed back to planned',
      [item('a', 'completed', 500)],
      [item('a', 'planned', 500)],
      false,
    ],
    [
      'a second item completed',
      [item('a', 'completed', 5), item('b', 'planned', 5)],
      [item('a', 'completed', 5), item('b', 'completed', 5)],
      true,
    ],
    [
      'an item removed',
      [item('a', 'completed', 5), item('b', 'planned', 5)],
      [item('a', 'completed', 5)],
      false,
    ],
  ])('%s', (_, previous, next, bills) => {
    expect(hasNewCompletion(previous, next)).toBe(bills);
  });
});
