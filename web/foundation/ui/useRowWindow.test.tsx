// The windowing hook in the shapes its callers use it: a table in a box of its own, a list
// that is its own scrolling box, and a short list drawn whole; scrolled as a user would.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useRowWindow } from './useRowWindow';

const ROW = 40;
const names = (count: number) => Array.from({ length: count }, (_, i) => `Row ${i}`);
const nameKey = (name: string) => name;

function Table(props: { rows: string[]; complete?: boolean; onEnd?: () => void }) {
  const view = useRowWindow(props.rows, nameKey, {
    rowHeight: ROW,
    complete: props.complete,
    onEndReached: props.onEnd,
  });
  return (
    <div ref={view.boxRef} data-testid="box">
      <table aria-label="Rows" aria-rowcount={view.rowCount}>
        <thead>
          <tr aria-rowindex={1}>
            <th>Name</th>
          </tr>
        </thead>
        <tbody ref={view.listRef}>
          {view.parts.map((part) =>
            part.kind === 'space' ? (
              <tr key={part.key} aria-hidden="true" style={{ height: part.height }} />
            ) : (
              <tr key={props.rows[part.index]} {...view.rowProps(part.index)}>
                <td>
                  <button type="button">{props.rows[part.index]}</button>
                </td>
              </tr>
            ),
          )}
        </tbody>
      </table>
    </div>
  );
}

function SelfScrolling({ rows, wholeUpTo }: { rows: string[]; wholeUpTo?: number }) {
  const view = useRowWindow(rows, nameKey, { rowHeight: ROW, wholeUpTo });
  return (
    <ul ref={view.scrollingListRef} aria-label="Rows" data-windowed={view.windowed}>
      {view.parts.map((part) =>
        part.kind === 'space' ? (
          <li key={part.key} aria-hidden="true" style={{ height: part.height }} />
        ) : (
          <li key={rows[part.index]} {...view.itemProps(part.index)}>
            {rows[part.index]}
          </li>
        ),
      )}
    </ul>
  );
}

const drawnPlaces = () =>
  screen
    .getAllByRole('row')
    .slice(1)
    .map((row) => Number(row.getAttribute('aria-rowindex')) - 2);

describe('useRowWindow', () => {
  it('draws the rows its box is scrolled to, and asks for more only near the end', () => {
    const onEnd = vi.fn();
    render(<Table rows={names(1000)} complete={false} onEnd={onEnd} />);
    const box = screen.getByTestId('box');
    expect(drawnPlaces()[0]).toBe(0);
    expect(drawnPlaces().length).toBeLessThan(60);
    expect(onEnd).not.toHaveBeenCalled();

    fireEvent.scroll(box, { target: { scrollTop: 500 * ROW } });
    const middle = drawnPlaces();
    expect(middle).toContain(500);
    expect(middle).not.toContain(0);
    expect(onEnd).not.toHaveBeenCalled();
    // The space above stands for every row not drawn.
    const space = screen.getByRole('table').querySelector('tbody > tr[aria-hidden]') as HTMLElement;
    expect(space.style.height).toBe(`${middle[0] * ROW}px`);

    fireEvent.scroll(box, { target: { scrollTop: 1000 * ROW } });
    expect(drawnPlaces().at(-1)).toBe(999);
    expect(onEnd).toHaveBeenCalledTimes(1);
  });

  it('says the count is unknown while pages remain, and the whole count once all are held', () => {
    const { rerender } = render(<Table rows={names(100)} complete={false} />);
    expect(screen.getByRole('table')).toHaveAttribute('aria-rowcount', '-1');
    rerender(<Table rows={names(120)} complete />);
    expect(screen.getByRole('table')).toHaveAttribute('aria-rowcount', '121');
  });

  it('keeps the focused row drawn, and the focus in it, while its box scrolls away', () => {
    render(<Table rows={names(1000)} />);
    const box = screen.getByTestId('box');
    fireEvent.scroll(box, { target: { scrollTop: 300 * ROW } });
    const button = screen.getByRole('button', { name: 'Row 300' });
    act(() => button.focus());
    fireEvent.scroll(box, { target: { scrollTop: 0 } });
    expect(drawnPlaces()).toContain(0);
    expect(drawnPlaces()).toContain(300);
    expect(document.activeElement).toBe(button);
    act(() => button.blur());
    expect(drawnPlaces()).not.toContain(300);
  });

  it.each([
    ['a list that is its own box, scrolled', 1000, undefined, 700, true],
    ['a short list drawn whole', 60, 60, 59, false],
  ])('%s', (_, count, wholeUpTo, place, windowed) => {
    render(<SelfScrolling rows={names(count)} wholeUpTo={wholeUpTo} />);
    const list = screen.getByRole('list');
    fireEvent.scroll(list, { target: { scrollTop: place * ROW } });
    const items = screen.getAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toContain(`Row ${place}`);
    expect(items.every((item) => item.getAttribute('aria-setsize') === String(count))).toBe(true);
    expect(list).toHaveAttribute('data-windowed', String(windowed));
    if (!windowed) expect(items).toHaveLength(count);
    else expect(items.length).toBeLessThan(60);
  });
});
