import { describe, expect, it } from 'vitest';
import {
  findMissingColumn,
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from './schemaTolerantWrite';
import type { BackendError, BackendResult, Row } from './types';

/** A client whose every write answers the next queued result and records the row it got. */
function scriptedClient(answers: BackendResult<unknown>[]) {
  const written: Row[] = [];
  const chain = {
    insert(row: Row) {
      written.push(row);
      return chain;
    },
    update(row: Row) {
      written.push(row);
      return chain;
    },
    eq: () => chain,
    select: () => chain,
    single: () => chain,
    then(resolve: (value: BackendResult<unknown>) => unknown) {
      return Promise.resolve(answers.shift() ?? { data: {}, error: null }).then(resolve);
    },
  };
  return { client: { from: () => chain } as never, written };
}

const missing = (message: string): BackendResult<unknown> => ({
  data: null,
  error: { message, code: '42703' },
});

describe('findMissingColumn', () => {
  const row = { name: 'A', Notes: 'x', age: 3 };
  it.each([
    ['column "age" of relation "patients" does not exist', 'age'],
    ['COLUMN "AGE" OF RELATION "patients" DOES NOT EXIST', 'age'],
    ['column patients.notes does not exist', 'Notes'],
    ["Could not find the 'age' column of 'patients' in the schema cache", 'age'],
    ['column "city" of relation "patients" does not exist', null],
    ['duplicate key value violates unique constraint', null],
  ])('%s → %s', (message, expected) => {
    expect(findMissingColumn({ message } as BackendError, row)).toBe(expected);
  });
  it('answers null without an error', () => {
    expect(findMissingColumn(null, row)).toBeNull();
  });
});

describe('schema-tolerant writes', () => {
  it('drops each missing column and tries again', async () => {
    const { client, written } = scriptedClient([
      missing('column "age" of relation "patients" does not exist'),
      missing('column "city" of relation "patients" does not exist'),
      { data: { id: '1' }, error: null },
    ]);
    const result = await insertWithSchemaRetry(client, 'patients', {
      name: 'A',
      age: 3,
      city: 'X',
    });
    expect(result).toEqual({ data: { id: '1' }, error: null });
    expect(written).toEqual([
      { name: 'A', age: 3, city: 'X' },
      { name: 'A', city: 'X' },
      { name: 'A' },
    ]);
  });

  it('stops with the column named when a required column is missing', async () => {
    const { client, written } = scriptedClient([
      missing('column "case_paper_id" of relation "prescriptions" does not exist'),
    ]);
    const result = await insertWithSchemaRetry(
      client,
      'prescriptions',
      { case_paper_id: 'cp1', medications: [] },
      { required: ['case_paper_id'] },
    );
    expect(result).toEqual({
      data: null,
      error: { message: 'Your "prescriptions" table has no "case_paper_id" column.' },
    });
    expect(written).toHaveLength(1);
  });

  it('answers an error that names no column of the row at once', async () => {
    const refusal = { data: null, error: { message: 'permission denied', code: '42501' } };
    const { client, written } = scriptedClient([refusal]);
    expect(await updateWithSchemaRetry(client, 'patients', '1', { name: 'A' })).toEqual(refusal);
    expect(written).toHaveLength(1);
  });

  it('gives up after one attempt more than the row has columns', async () => {
    const answers = Array.from({ length: 10 }, () =>
      missing('column "name" of relation "t" does not exist'),
    );
    const { client, written } = scriptedClient(answers);
    // The backend keeps naming a column that is already gone, so nothing more can be dropped
    // and the error comes back as it is.
    const first = await insertWithSchemaRetry(client, 't', { name: 'A' });
    expect(first.error?.message).toContain('column "name"');
    expect(written).toEqual([{ name: 'A' }, {}]);
  });
});
