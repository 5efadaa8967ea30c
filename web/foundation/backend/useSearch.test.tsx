import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BackendResult } from './types';
import { useSearch } from './useSearch';

type Answer = BackendResult<string[]>;

function deferred() {
  let settle!: (answer: Answer) => void;
  const promise = new Promise<Answer>((resolve) => (settle = resolve));
  return { promise, settle };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function mount(search: (text: string) => PromiseLike<Answer> | null, text = '') {
  return renderHook(({ text }) => useSearch(text, search, [], { minLength: 2, delayMs: 250 }), {
    initialProps: { text },
  });
}

describe('useSearch', () => {
  it('asks only for the text last typed, once the delay has passed, and asks nothing for short text', async () => {
    const search = vi.fn(async (text: string): Promise<Answer> => ({ data: [text], error: null }));
    const hook = mount(search, 'a');
    expect(hook.result.current.status).toBe('idle');
    hook.rerender({ text: 'me' });
    hook.rerender({ text: ' mee ' });
    await act(async () => vi.advanceTimersByTimeAsync(249));
    expect(search).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(search.mock.calls).toEqual([['mee']]);
    expect(hook.result.current).toMatchObject({ status: 'data', data: ['mee'] });
    hook.rerender({ text: 'm' });
    expect(hook.result.current.status).toBe('idle');
  });

  it('keeps a failure apart from no matches, and Try again asks once more', async () => {
    const search = vi
      .fn<(text: string) => Promise<Answer>>()
      .mockResolvedValueOnce({ data: null, error: { message: 'down' } })
      .mockResolvedValueOnce({ data: [], error: null });
    const hook = mount(search, 'mee');
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(hook.result.current).toMatchObject({ status: 'failed', message: 'down' });
    expect(hook.result.current).not.toHaveProperty('data');
    await act(async () => hook.result.current.retry());
    expect(hook.result.current).toMatchObject({ status: 'data', data: [] });
    expect(search).toHaveBeenCalledTimes(2);
  });

  it('drops an older answer that comes after a newer one, and after clear', async () => {
    const answers: Record<string, ReturnType<typeof deferred>> = {};
    const hook = mount((text) => (answers[text] = deferred()).promise, 'me');
    await act(async () => vi.advanceTimersByTimeAsync(250));
    hook.rerender({ text: 'mee' });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    await act(async () => answers.mee.settle({ data: ['Meera'], error: null }));
    await act(async () => answers.me.settle({ data: ['Mehul'], error: null }));
    expect(hook.result.current).toMatchObject({ status: 'data', data: ['Meera'] });

    await act(async () => hook.result.current.retry());
    act(() => hook.result.current.clear());
    await act(async () => answers.mee.settle({ data: ['late'], error: null }));
    expect(hook.result.current.status).toBe('idle');
  });
});
