import { useEffect, useRef, type PointerEvent } from 'react';

const PAD_WIDTH = 500;
const PAD_HEIGHT = 160;

export interface SignaturePadProps {
  /** The drawn signature as a PNG data address, or null once cleared. */
  onChange(signature: string | null): void;
}

function paintBlank(canvas: HTMLCanvasElement) {
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, PAD_WIDTH, PAD_HEIGHT);
  context.strokeStyle = '#1a1a2e';
  context.lineWidth = 2.5;
  context.lineCap = 'round';
  context.lineJoin = 'round';
  return context;
}

/** A white 500 × 160 drawing field; a stroke (not a tap) hands the whole field on as a PNG. */
export function SignaturePad({ onChange }: SignaturePadProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const drawing = useRef(false);
  const signed = useRef(false);

  useEffect(() => {
    if (canvasRef.current) paintBlank(canvasRef.current);
  }, []);

  // Points arrive in the shown size; the field itself is always 500 × 160.
  const pointOf = (event: PointerEvent<HTMLCanvasElement>) => {
    const canvas = event.currentTarget;
    const box = canvas.getBoundingClientRect();
    const x = box.width ? ((event.clientX - box.left) * PAD_WIDTH) / box.width : 0;
    const y = box.height ? ((event.clientY - box.top) * PAD_HEIGHT) / box.height : 0;
    return { x, y };
  };

  const start = (event: PointerEvent<HTMLCanvasElement>) => {
    const context = event.currentTarget.getContext('2d');
    if (!context) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const { x, y } = pointOf(event);
    context.beginPath();
    context.moveTo(x, y);
    drawing.current = true;
  };

  const move = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drawing.current) return;
    const context = event.currentTarget.getContext('2d');
    if (!context) return;
    event.preventDefault();
    const { x, y } = pointOf(event);
    context.lineTo(x, y);
    context.stroke();
    signed.current = true;
  };

  const end = (event: PointerEvent<HTMLCanvasElement>) => {
    if (!drawing.current) return;
    drawing.current = false;
    if (signed.current) onChange(event.currentTarget.toDataURL('image/png'));
  };

  const clear = () => {
    if (canvasRef.current) paintBlank(canvasRef.current);
    signed.current = false;
    drawing.current = false;
    onChange(null);
  };

  return (
    <div>
      <canvas
        ref={canvasRef}
        width={PAD_WIDTH}
        height={PAD_HEIGHT}
        aria-label="Signature pad"
        className="block aspect-[500/160] w-full cursor-crosshair rounded-lg border-2 border-dashed border-gray-300 bg-white"
        style={{ touchAction: 'none' }}
        onPointerDown={start}
        onPointerMove={move}
        onPointerUp={end}
        onPointerLeave={end}
      />
      <div className="mt-1 flex items-center justify-between text-xs">
        <span className="text-gray-500">Sign above with your finger or mouse</span>
        <button type="button" onClick={clear} className="font-medium text-red-600 hover:underline">
          Clear
        </button>
      </div>
    </div>
  );
}
