import { describe, expect, it } from 'vitest';
import { OVERSCAN, rowOffsets, rowWindow, type ViewSpan, type WindowPart } from './rowWindow';

const ROW = 50;
const fixed = (count: number) =>
  rowOffsets(
    Array.from({ length: count }, (_, i) => `r${i}`),
    new Map(),
    ROW,
  );
const screen = (top: number, height = 500): ViewSpan => ({ top, bottom: top + height });

/** The rows a window draws, and that its rows and spaces stand for the whole list's height. */
function drawn(offsets: readonly number[], parts: readonly WindowPart[]) {
  const rows = parts.flatMap((part) => (part.kind === 'row' ? [part.index] : []));
  const height = parts.reduce(
    (sum, part) =>
      sum + (part.kind === 'space' ? part.height : offsets[part.index + 1] - offsets[part.index]),
    0,
  );
  expect(height).toBe(offsets[offsets.length - 1]);
  return rows;
}
const run = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

describe('rowWindow', () => {
  it.each([
    ['the top of a long list', 5000, screen(0), 0, run(0, 11 + OVERSCAN)],
    [
      'scrolled into the middle',
      5000,
      screen(1000 * ROW),
      0,
      run(1000 - OVERSCAN, 1011 + OVERSCAN),
    ],
    ['scrolled to the end', 5000, screen(4990 * ROW), 0, run(4990 - OVERSCAN, 5000)],
    // A list that shrank under a scrolled box still shows its last screenful.
    ['scrolled past the end', 5000, screen(9000 * ROW), 0, run(4990 - OVERSCAN, 5000)],
    ['an empty list', 0, screen(0), 0, []],
    ['fewer rows than the view holds', 4, screen(0), 0, run(0, 4)],
    ['fewer rows than the view holds, scrolled', 4, screen(3 * ROW), 0, run(0, 4)],
    ['a short list drawn whole', 60, screen(0), 60, run(0, 60)],
    ['a longer one windowed', 61, screen(0), 60, run(0, 11 + OVERSCAN)],
    // The list starts below the top of the screen: only what shows of it counts.
    [
      'a list below the top of the screen',
      5000,
      { top: -300, bottom: 200 },
      0,
      run(0, 5 + OVERSCAN),
    ],
    ['a list wholly below the screen', 5000, { top: -900, bottom: -400 }, 0, run(0, 1 + OVERSCAN)],
  ])('%s', (_, count, view, wholeUpTo, rows) => {
    const offsets = fixed(count);
    const { first, last, parts } = rowWindow({ offsets, view, wholeUpTo });
    expect(drawn(offsets, parts)).toEqual(rows);
    expect([first, last]).toEqual(rows.length ? [rows[0], rows.at(-1)! + 1] : [0, 0]);
  });

  it('draws more rows when the view grows and fewer when it shrinks, from the same top', () => {
    const offsets = fixed(5000);
    const at = (height: number) =>
      drawn(offsets, rowWindow({ offsets, view: screen(ROW * 100, height) }).parts);
    expect(at(500)).toEqual(run(100 - OVERSCAN, 111 + OVERSCAN));
    expect(at(1000)).toEqual(run(100 - OVERSCAN, 121 + OVERSCAN));
    expect(at(200)).toEqual(run(100 - OVERSCAN, 105 + OVERSCAN));
  });

  it('keeps the pinned row drawn wherever the view is, with the spaces around it', () => {
    const offsets = fixed(5000);
    const below = rowWindow({ offsets, view: screen(0), pinned: 300 });
    expect(drawn(offsets, below.parts)).toEqual([...run(0, 11 + OVERSCAN), 300]);
    const above = rowWindow({ offsets, view: screen(ROW * 2000), pinned: 3 });
    expect(drawn(offsets, above.parts)).toEqual([3, ...run(2000 - OVERSCAN, 2011 + OVERSCAN)]);
    expect(above.parts[0]).toEqual({ kind: 'space', key: 'space-0', height: 3 * ROW });
    // A pin within the run adds nothing.
    expect(drawn(offsets, rowWindow({ offsets, view: screen(0), pinned: 5 }).parts)).toEqual(
      run(0, 11 + OVERSCAN),
    );
  });

  it('places rows of learnt heights by those heights, and the others by the guess', () => {
    const keys = ['a', 'b', 'c', 'd', 'e'];
    const offsets = rowOffsets(
      keys,
      new Map([
        ['b', 120],
        ['d', 10],
      ]),
      40,
    );
    expect(offsets).toEqual([0, 40, 160, 200, 210, 250]);
    // Seen from 170 to 205: rows c and d.
    const { first, last } = rowWindow({ offsets, view: { top: 170, bottom: 205 }, overscan: 0 });
    expect([first, last]).toEqual([2, 4]);
  });
});
