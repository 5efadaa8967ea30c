import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SignaturePad } from './SignaturePad';

const drawn = { lines: [] as [number, number][], fills: 0 };

beforeEach(() => {
  drawn.lines = [];
  drawn.fills = 0;
  const context = {
    fillRect: () => (drawn.fills += 1),
    beginPath: () => {},
    moveTo: () => {},
    lineTo: (x: number, y: number) => drawn.lines.push([x, y]),
    stroke: () => {},
  };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(
    context as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,SIG');
  // Shown at half its size: points are scaled up to the 500 × 160 field.
  vi.spyOn(HTMLCanvasElement.prototype, 'getBoundingClientRect').mockReturnValue({
    left: 10,
    top: 20,
    width: 250,
    height: 80,
  } as DOMRect);
});

function pad() {
  const onChange = vi.fn();
  render(<SignaturePad onChange={onChange} />);
  return { onChange, canvas: screen.getByLabelText('Signature pad') };
}

describe('SignaturePad', () => {
  it('emits nothing for a tap', () => {
    const { onChange, canvas } = pad();
    fireEvent.pointerDown(canvas, { clientX: 20, clientY: 30, pointerId: 1 });
    fireEvent.pointerUp(canvas, { pointerId: 1 });
    expect(onChange).not.toHaveBeenCalled();
  });

  it('emits the field once per stroke, points scaled to its own size', () => {
    const { onChange, canvas } = pad();
    fireEvent.pointerDown(canvas, { clientX: 20, clientY: 30, pointerId: 1 });
    fireEvent.pointerMove(canvas, { clientX: 135, clientY: 60, pointerId: 1 });
    fireEvent.pointerMove(canvas, { clientX: 260, clientY: 100, pointerId: 1 });
    fireEvent.pointerUp(canvas, { pointerId: 1 });
    fireEvent.pointerLeave(canvas, { pointerId: 1 });
    expect(drawn.lines).toEqual([
      [250, 80],
      [500, 160],
    ]);
    expect(onChange.mock.calls).toEqual([['data:image/png;base64,SIG']]);
  });

  it('"Clear" paints it white again and hands on null', () => {
    const { onChange, canvas } = pad();
    fireEvent.pointerDown(canvas, { clientX: 20, clientY: 30, pointerId: 1 });
    fireEvent.pointerMove(canvas, { clientX: 60, clientY: 60, pointerId: 1 });
    fireEvent.pointerLeave(canvas, { pointerId: 1 });
    const fills = drawn.fills;
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(drawn.fills).toBe(fills + 1);
    expect(onChange).toHaveBeenLastCalledWith(null);
    fireEvent.pointerDown(canvas, { clientX: 20, clientY: 30, pointerId: 1 });
    fireEvent.pointerUp(canvas, { pointerId: 1 });
    expect(onChange).toHaveBeenCalledTimes(2);
  });
});
