import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CONDITION_GROUP_ORDER, groupConditions, toConditionRows } from './conditionGroups';
import { sharedTables as fake } from './fakeTables';
import { addTerm, hasExactName, literalMatches } from './masterListTerms';
import { MasterListInput } from './MasterListInput';
import { detectColumns, exactNamePrice, matchSuggestions, readPrice } from './priceSuggestions';
import { LOOKUP_DELAY_MS, PricedSuggestInput, type PendingText } from './PricedSuggestInput';

vi.mock('../foundation/backend/backendClient', async () => ({
  backendClient: (await import('./fakeTables')).sharedTables.client,
}));

beforeEach(() => fake.reset());
afterEach(() => vi.useRealTimers());

describe('price suggestions', () => {
  it.each([
    [
      { id: 1, name: 'Crown', price: 4500 },
      { name: 'name', price: 'price' },
    ],
    [
      { id: 1, title: 'Crown', fee: 4500 },
      { name: 'title', price: 'fee' },
    ],
    [
      { id: 1, procedure_name: 'Crown', default_price: 10 },
      { name: 'procedure_name', price: 'default_price' },
    ],
    [
      { id: 1, code: 'X1', remark: 'Crown' },
      { name: 'code', price: null },
    ],
    [
      { id: 1, count: 3 },
      { name: 'name', price: null },
    ],
  ])('chooses the columns of %j', (row, columns) => {
    expect(detectColumns(row)).toEqual(columns);
  });

  it.each([
    [1200, 1200],
    ['800', 800],
    [0, null],
    ['free', null],
    [null, null],
  ])('reads the price %j as %j', (value, price) => {
    expect(readPrice(value)).toBe(price);
  });

  it('keeps at most eight rows holding the text, in the order read', () => {
    const rows = Array.from({ length: 12 }, (_, i) => ({ id: i, name: `Root Canal ${i}`, fee: 0 }));
    const matches = matchSuggestions(rows, { name: 'name', price: 'fee' }, ' canal ');
    expect(matches.map((m) => m.id)).toEqual(['0', '1', '2', '3', '4', '5', '6', '7']);
    expect(matches[0].price).toBeNull();
  });

  it('looks up once per burst of typing and never sends the text', async () => {
    vi.useFakeTimers();
    fake.answer(() => ({ data: [{ id: 'a', name: 'Scaling', fee: 1200 }], error: null }));
    const onSelect = vi.fn();
    render(
      <PricedSuggestInput
        label="Procedure *"
        table="procedures_a"
        value=""
        onSelect={onSelect}
        withPrice
      />,
    );
    const box = screen.getByLabelText(/Procedure/);
    for (const text of ['s', 'sc', 'sca']) {
      fireEvent.change(box, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    await act(() => vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS));
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]).toMatchObject({ table: 'procedures_a', filters: [], limit: 50 });
    fireEvent.click(screen.getByRole('option', { name: /Scaling/ }));
    expect(onSelect).toHaveBeenCalledWith('Scaling', 1200);
  });
});

describe('a typed name on the price list', () => {
  const rows = [
    { id: 'a', name: 'Root canal treatment', price: 6000 },
    { id: 'b', name: 'Root canal treatment (molar)', price: 8000 },
    { id: 'c', name: ' Scaling ', price: '1200' },
  ];
  it.each([
    ['Root canal treatment', 6000],
    ['  ROOT CANAL TREATMENT ', 6000],
    ['root canal', null],
    ['scaling', 1200],
    ['   ', null],
  ])('%j is priced %j', (text, price) => {
    expect(exactNamePrice(rows, { name: 'name', price: 'price' }, text)).toBe(price);
  });

  it('is not priced from a table without a price column', () => {
    expect(exactNamePrice(rows, { name: 'name', price: null }, 'Scaling')).toBeNull();
  });

  it('is handed over with its price, on blur and when the panel takes it', async () => {
    vi.useFakeTimers();
    fake.answer(() => ({ data: rows, error: null }));
    const onSelect = vi.fn();
    const pending = { current: null as PendingText | null };
    render(
      <PricedSuggestInput
        ref={pending}
        label="Procedure *"
        table="procedures_typed"
        value=""
        onSelect={onSelect}
        withPrice
      />,
    );
    const box = screen.getByLabelText(/Procedure/);
    fireEvent.focus(box);
    await act(() => vi.advanceTimersByTimeAsync(0));
    // Taken at once, before any suggestion lookup ran: the list read on entry prices it.
    fireEvent.change(box, { target: { value: ' root canal treatment ' } });
    expect(pending.current?.take()).toEqual({ name: 'root canal treatment', price: 6000 });
    fireEvent.change(box, { target: { value: 'Scaling' } });
    fireEvent.blur(box);
    await act(() => vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS));
    expect(onSelect).toHaveBeenCalledWith('Scaling', 1200);
  });
});

describe('conditions', () => {
  it('orders the known groups first, then others by name, then Other', () => {
    const rows = toConditionRows([
      { id: 1, name: 'Stain', category: 'Sensitivity & Appearance' },
      { id: 2, name: 'Zeta', category: 'Custom B' },
      { id: 3, name: 'Caries', category: ' Bacterial & Infectious ' },
      { id: 4, name: 'Loose', category: '' },
      { id: 5, name: 'Abscess', category: 'Bacterial & Infectious', notes: 'Pus' },
      { id: 6, name: 'Alpha', category: 'Custom A' },
      { id: 7, category: 'Custom A' },
    ]);
    const groups = groupConditions(rows);
    expect(groups.map((g) => g.group)).toEqual([
      CONDITION_GROUP_ORDER[0],
      CONDITION_GROUP_ORDER[4],
      'Custom A',
      'Custom B',
      'Other',
    ]);
    expect(groups[0].rows.map((r) => [r.name, r.description])).toEqual([
      ['Abscess', 'Pus'],
      ['Caries', null],
    ]);
  });
});

describe('master list terms', () => {
  it.each([
    [['Pain'], 'pain', null],
    [['Pain'], '   ', null],
    [['Pain'], ' Swelling ', ['Pain', 'Swelling']],
    [[], '50% bone_loss*', ['50% bone_loss*']],
  ])('adding to %j the term %j gives %j', (values, term, next) => {
    expect(addTerm(values, term)).toEqual(next);
  });

  it('takes %, _ and * literally', () => {
    const rows = [
      { id: '1', name: '50% bone loss' },
      { id: '2', name: '50 percent bone loss' },
      { id: '3', name: 'a_b' },
      { id: '4', name: 'axb' },
      { id: '5', name: 'x*y' },
      { id: '6', name: 'xzzy' },
    ];
    expect(literalMatches(rows, '50%').map((r) => r.id)).toEqual(['1']);
    expect(literalMatches(rows, 'A_B').map((r) => r.id)).toEqual(['3']);
    expect(literalMatches(rows, 'x*y').map((r) => r.id)).toEqual(['5']);
    expect(hasExactName([{ name: 'xzzy' }], 'x*y')).toBe(false);
    expect(hasExactName([{ name: 'SWELLING' }], 'Swelling')).toBe(true);
  });

  it('adds the typed text on Enter, not a suggestion, and files it in the master list', async () => {
    vi.useFakeTimers();
    fake.answer((call) =>
      call.filters.some(([, , v]) => v === '*Sens*')
        ? { data: [{ id: 's', name: 'Sensitivity to cold' }], error: null }
        : { data: [], error: null },
    );
    const onChange = vi.fn();
    render(
      <MasterListInput
        label="Chief Complaints"
        table="complaints"
        values={['Pain']}
        onChange={onChange}
      />,
    );
    const box = screen.getByLabelText('Chief Complaints');
    fireEvent.change(box, { target: { value: 'Sens' } });
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(screen.getByText('Sensitivity to cold')).toBeTruthy();
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(onChange).toHaveBeenCalledWith(['Pain', 'Sens']);
    await act(() => vi.advanceTimersByTimeAsync(10));
    const inserts = fake.calls.filter((c) => c.action === 'insert');
    expect(inserts.map((c) => c.values)).toEqual([{ name: 'Sens' }]);
  });

  it('inserts nothing when the master list has the name in other letters', async () => {
    fake.answer(() => ({ data: [{ name: 'SWELLING' }], error: null }));
    const onChange = vi.fn();
    render(
      <MasterListInput
        label="Chief Complaints"
        table="complaints"
        values={[]}
        onChange={onChange}
      />,
    );
    const box = screen.getByLabelText('Chief Complaints');
    fireEvent.change(box, { target: { value: 'Swelling' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(onChange).toHaveBeenCalledWith(['Swelling']);
    expect(fake.calls.filter((c) => c.action === 'insert')).toEqual([]);
  });
});
