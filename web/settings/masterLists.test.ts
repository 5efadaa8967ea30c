import { describe, expect, it } from 'vitest';
import type { BackendResult } from '../foundation/backend/types';
import {
  groupDiagnoses,
  guessListColumns,
  filterItems,
  insertWithNameTrial,
  isMissingColumnError,
  itemsFromRows,
  MASTER_LISTS,
  updateWithColumnTrial,
  type MasterListItem,
} from './masterLists';
import { MASTER_LIST_TABLES } from './masterListTables';
import { scriptedClient } from './scriptedClient';

describe('guessListColumns', () => {
  it.each([
    [
      'the usual columns',
      { id: '1', clinic_id: 'c', name: 'Pain', description: 'x', category: 'y' },
      { nameCol: 'name', descCol: 'description', descUnsupported: false, categoryCol: 'category' },
    ],
    [
      'a title, notes and a heading',
      { id: '1', created_at: 't', title: 'Pain', notes: null, heading: 'H' },
      { nameCol: 'title', descCol: 'notes', descUnsupported: false, categoryCol: 'heading' },
    ],
    [
      'no candidate name but a text column',
      { id: '1', clinic_id: 'c', user_id: 'u', rank: 3, term: 'Pain' },
      { nameCol: 'term', descCol: null, descUnsupported: true, categoryCol: null },
    ],
    [
      'nothing but ignored columns and numbers',
      { id: '1', clinic_id: 'c', updated_at: 't', rank: 3 },
      { nameCol: null, descCol: null, descUnsupported: true, categoryCol: null },
    ],
  ])('learns %s', (_, row, expected) => {
    expect(guessListColumns(row)).toEqual(expected);
  });
});

describe('isMissingColumnError', () => {
  it.each([
    [null, false],
    [{ message: 'whatever', code: '42703' }, true],
    [{ message: 'whatever', code: 'PGRST204' }, true],
    [{ message: 'column "Name" does not exist' }, true],
    [{ message: "Could not find the 'name' column of 'complaints'" }, true],
    [{ message: 'column "title" does not exist' }, false],
    [{ message: 'new row violates row-level security policy', code: '42501' }, false],
  ])('%j → %s', (error, expected) => {
    expect(isMissingColumnError(error, 'name')).toBe(expected);
  });
});

const missing = (column: string): BackendResult<unknown> => ({
  data: null,
  error: { message: `column "${column}" does not exist`, code: '42703' },
});

describe('insertWithNameTrial', () => {
  it('tries name, then title, and keeps the first that exists', async () => {
    const { client, calls } = scriptedClient([
      missing('name'),
      { data: { id: 'new-1' }, error: null },
    ]);
    const trial = await insertWithNameTrial(client, 'complaints', 'Pain', 'c1');
    expect(trial).toEqual({ nameCol: 'title', id: 'new-1', error: null });
    expect(calls.map((call) => call.row)).toEqual([
      { name: 'Pain', clinic_id: 'c1' },
      { title: 'Pain', clinic_id: 'c1' },
    ]);
  });

  it('stops at once on a refusal for another reason', async () => {
    const { client, calls } = scriptedClient([
      { data: null, error: { message: 'Not allowed for this clinic.', code: '42501' } },
    ]);
    const trial = await insertWithNameTrial(client, 'complaints', 'Pain', 'other');
    expect(trial).toEqual({ error: 'Not allowed for this clinic.' });
    expect(calls).toHaveLength(1);
  });

  it('names the table and the candidates when none exists', async () => {
    const { client, calls } = scriptedClient(
      ['name', 'title', 'label', 'text', 'item', 'item_name', 'advice', 'value'].map(missing),
    );
    const trial = await insertWithNameTrial(client, 'advice_list', 'Rinse', 'c1');
    expect(trial).toEqual({
      error:
        'Could not determine the name column for "advice_list". None of the expected column names (name, title, label, text, item, item_name, advice, value) exist on this table.',
    });
    expect(calls).toHaveLength(8);
  });
});

describe('updateWithColumnTrial', () => {
  it('finds the column, reports none, or stops with a refusal', async () => {
    const found = scriptedClient([missing('description'), { data: null, error: null }]);
    expect(
      await updateWithColumnTrial(found.client, 't', 'r1', ['description', 'notes'], 'x'),
    ).toEqual({ column: 'notes', error: null });

    const none = scriptedClient([missing('description'), missing('notes')]);
    expect(
      await updateWithColumnTrial(none.client, 't', 'r1', ['description', 'notes'], 'x'),
    ).toEqual({ column: null, error: null });

    const refused = scriptedClient([{ data: null, error: { message: 'value too long' } }]);
    expect(
      await updateWithColumnTrial(refused.client, 't', 'r1', ['description', 'notes'], 'x'),
    ).toEqual({ column: null, error: 'value too long' });
    expect(refused.calls).toHaveLength(1);
  });
});

const item = (name: string, category: string | null = null): MasterListItem => ({
  id: name,
  name,
  description: null,
  category,
});

describe('master-list entries', () => {
  it('keeps the eight lists in order, on the tables the case paper reads', () => {
    expect(MASTER_LISTS.map((list) => [list.key, list.table])).toEqual(
      Object.entries(MASTER_LIST_TABLES),
    );
    expect(MASTER_LISTS[0].label).toBe('Chief Complaints');
  });

  it('names entries from the learned column, drops nameless ones and sorts by name', () => {
    const rows = [
      { id: '1', title: 'Swelling', notes: 'left' },
      { id: '2', title: '' },
      { id: '3', title: 'Abscess', notes: null },
    ];
    const columns = guessListColumns(rows[0]);
    expect(itemsFromRows(rows, columns)).toEqual([
      { id: '3', name: 'Abscess', description: null, category: null },
      { id: '1', name: 'Swelling', description: 'left', category: null },
    ]);
  });

  it('groups diagnoses after a search: named groups first, others by name, uncategorised last', () => {
    const items = [
      item('Bleeding gums', 'Gum & Supporting Structures'),
      item('Odd thing', 'Zebra'),
      item('Missing tooth', null),
      item('Caries', ' Bacterial & Infectious '),
      item('Cracked tooth', 'Physical Damage & Wear'),
      item('Gingivitis', 'Gum & Supporting Structures'),
    ];
    const groups = groupDiagnoses(filterItems(items, 'I'));
    expect(groups.map((group) => [group.heading, group.items.map((entry) => entry.name)])).toEqual([
      ['Bacterial & Infectious', ['Caries']],
      ['Gum & Supporting Structures', ['Bleeding gums', 'Gingivitis']],
      ['Zebra', ['Odd thing']],
      ['Uncategorized', ['Missing tooth']],
    ]);
  });
});
