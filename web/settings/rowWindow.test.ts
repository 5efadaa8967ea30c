import { describe, expect, it } from 'vitest';
import { rowWindow } from './rowWindow';

describe('rowWindow', () => {
  it.each([
    ['a short list renders whole', 60, 0, 500, { start: 0, end: 60, padTop: 0, padBottom: 0 }],
    [
      'the top of a long list',
      5000,
      0,
      500,
      { start: 0, end: 20, padTop: 0, padBottom: 4980 * 50 },
    ],
    [
      'scrolled into the middle',
      5000,
      1000 * 50,
      500,
      { start: 990, end: 1020, padTop: 990 * 50, padBottom: 3980 * 50 },
    ],
    [
      'scrolled past the end',
      5000,
      9000 * 50,
      500,
      { start: 4980, end: 5000, padTop: 4980 * 50, padBottom: 0 },
    ],
  ])('%s', (_, count, scrollTop, viewport, expected) => {
    const range = rowWindow(count, 50, scrollTop, viewport);
    expect(range).toEqual(expected);
    expect(range.padTop + (range.end - range.start) * 50 + range.padBottom).toBe(count * 50);
  });
});
