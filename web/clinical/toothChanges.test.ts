import { describe, expect, it } from 'vitest';
import { applyToKeys, addGroup, keysOnScreen } from './chartSelection';
import {
  isEmptyChartEntry,
  setFindings,
  setProcedure,
  setWorkType,
  sharedConditions,
  toggleCondition,
  toggleSurface,
  type ToothChange,
} from './toothChanges';
import type { ToothChartEntry } from './toothIdentity';

type Chart = Record<string, ToothChartEntry>;

/** Applies a change to the keys as the chart does and returns the new chart. */
function apply(
  chart: Chart,
  keys: string[],
  change: ToothChange,
  numbering: 'fdi' | 'universal' = 'fdi',
) {
  const next = { ...chart };
  for (const [key, entry] of applyToKeys(keys, chart, numbering, change)) next[key] = entry;
  return next;
}

const T16 = 'adult:UR3';
const T26 = 'adult:UL6';

describe('tooth panel changes', () => {
  it('ticks a condition only some teeth have onto all, then takes it off all', () => {
    let chart: Chart = { [T16]: { conditions: ['Dental Caries'] } };
    const shared = sharedConditions([chart[T16], chart[T26] ?? {}]);
    expect(shared).toEqual([]);
    chart = apply(chart, [T16, T26], toggleCondition('Dental Caries', shared));
    expect(chart[T16].conditions).toEqual(['Dental Caries']);
    expect(chart[T26].conditions).toEqual(['Dental Caries']);
    expect(chart[T26].status).toBe('caries');

    const nowShared = sharedConditions([chart[T16], chart[T26]]);
    expect(nowShared).toEqual(['Dental Caries']);
    chart = apply(chart, [T16, T26], toggleCondition('Dental Caries', nowShared));
    expect(chart[T16].conditions).toEqual([]);
    expect(chart[T26].conditions).toEqual([]);
  });

  it('keeps a procedure tooth planned-coloured when caries is ticked', () => {
    const chart = apply({ [T26]: { procedure: 'Crown' } }, [T26], toggleCondition('Caries', []));
    expect(chart[T26].status).toBe('planned');
  });

  it('switching to existing work completes the plan and keeps the fee for a picked option', () => {
    let chart: Chart = {
      [T16]: { procedure: 'Crown', procedureFee: 4500, procedureQty: 1, planStatus: 'planned' },
    };
    chart = apply(chart, [T16], setWorkType('existing'));
    expect(chart[T16]).toMatchObject({
      workType: 'existing',
      planStatus: 'completed',
      status: 'existing_work',
    });
    chart = apply(chart, [T16], setProcedure('Filling', null, 'existing'));
    expect(chart[T16]).toMatchObject({
      procedure: 'Filling',
      procedureFee: 4500,
      planStatus: 'completed',
    });
    chart = apply(chart, [T16], setWorkType('planned'));
    expect(chart[T16]).toMatchObject({ planStatus: 'planned', status: 'planned' });
  });

  it('switching the work type of a tooth without a procedure sets no plan status', () => {
    const chart = apply({}, [T16], setWorkType('existing'));
    expect(chart[T16].planStatus).toBeUndefined();
  });

  it.each([
    ['a price replaces the fee', { procedureFee: 300 }, 1200, 1200],
    ['no price keeps the old fee', { procedureFee: 300 }, null, 300],
    ['no price and no old fee leaves none', {}, null, undefined],
  ])('fees: %s', (_, before: ToothChartEntry, price, fee) => {
    const chart = apply(
      { [T16]: before, [T26]: {} },
      [T16],
      setProcedure('Scaling', price, 'planned'),
    );
    expect(chart[T16].procedureFee).toBe(fee);
    expect(chart[T16].procedureQty).toBe(1);
    expect(chart[T16].planStatus).toBe('planned');
    expect(chart[T16].workType).toBeUndefined();
  });

  it('keeps the quantity a tooth already had', () => {
    const chart = apply(
      { [T16]: { procedureQty: 3 } },
      [T16],
      setProcedure('Scaling', 800, 'planned'),
    );
    expect(chart[T16].procedureQty).toBe(3);
  });

  it('marks and unmarks surfaces in marking order', () => {
    let chart = apply({}, [T16], toggleSurface('D'));
    chart = apply(chart, [T16], toggleSurface('M'));
    expect(chart[T16].surfaces).toEqual(['D', 'M']);
    chart = apply(chart, [T16], toggleSurface('D'));
    expect(chart[T16].surfaces).toEqual(['M']);
  });

  it('writes findings without touching the status', () => {
    const chart = apply({ [T16]: { status: 'caries' } }, [T16], setFindings('Deep pit'));
    expect(chart[T16]).toMatchObject({ findings: 'Deep pit', status: 'caries' });
  });

  it('stamps the label of the numbering on screen', () => {
    const chart = apply({}, ['adult:UR8'], toggleSurface('M'), 'universal');
    expect(chart['adult:UR8']).toMatchObject({ toothLabel: '8', toothName: 'UR Central Incisor' });
    const fdi = apply({}, ['adult:UR8'], toggleSurface('M'), 'fdi');
    expect(fdi['adult:UR8'].toothLabel).toBe('11');
  });
});

describe('chart selection', () => {
  it('adds groups once and counts whole dentitions', () => {
    const twice = addGroup(addGroup([], 'adult', ['UR']), 'adult', ['UR']);
    expect(twice).toHaveLength(8);
    expect(addGroup([], 'adult', ['UR', 'UL', 'LR', 'LL'])).toHaveLength(32);
    expect(addGroup([], 'child', ['UR', 'UL', 'LR', 'LL'])).toHaveLength(20);
  });

  it('shows only the keys of the dentition on screen', () => {
    expect(keysOnScreen(['adult:UR1', 'adult:UR2', 'child:UL1'], 'child')).toEqual(['child:UL1']);
  });
});

describe('empty chart entries', () => {
  it.each([
    [{ toothLabel: '16', toothName: 'UR 1st Molar' }, true],
    [{ toothLabel: '16', conditions: [], surfaces: [], findings: '' }, true],
    [{ toothLabel: '16', procedure: '' }, true],
    [{ toothLabel: '16', conditions: ['Caries'] }, false],
    [{ toothLabel: '16', status: 'caries' }, false],
    [{ procedureQty: 1 }, false],
  ])('%j is empty: %s', (entry, empty) => {
    expect(isEmptyChartEntry(entry)).toBe(empty);
  });
});
