import { describe, expect, it, vi } from 'vitest';

vi.mock('../foundation/backend/backendClient', () => ({ backendClient: {} }));
const { queryWithClinicFallback } = await import('./paperworkData');

const answer = (message: string | null) => ({
  data: message ? null : ['row'],
  error: message ? { message } : null,
});

describe('queryWithClinicFallback', () => {
  it.each([
    ['no clinic id: one unfiltered read', null, [null], [false]],
    ['a filtered read that works', 'c1', [null], [true]],
    [
      'a missing clinic_id column: read again unfiltered',
      'c1',
      ['column consent_links.clinic_id does not exist', null],
      [true, false],
    ],
    ['any other error stands', 'c1', ['permission denied'], [true]],
  ])('%s', async (_case, clinicId, messages, filters) => {
    const seen: boolean[] = [];
    const result = await queryWithClinicFallback(async (byClinic) => {
      seen.push(byClinic);
      return answer(messages[seen.length - 1] ?? null);
    }, clinicId);
    expect(seen).toEqual(filters);
    expect(result).toEqual(answer(messages.at(-1) ?? null));
  });
});
