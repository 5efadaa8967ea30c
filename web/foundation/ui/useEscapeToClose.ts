import { useEffect, useRef } from 'react';

interface Layer {
  /** Counts the openings: a higher number opened later. */
  seq: number;
  close: { current: () => void };
  /** What had focus when the layer opened: its opener, which gets focus back when it closes. */
  opener: HTMLElement | null;
}

// The open layers, newest last: Escape closes only the one on top, as its close button would.
const layers: Layer[] = [];
let openings = 0;

function onKeyDown(event: KeyboardEvent) {
  if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
  const top = layers[layers.length - 1];
  if (!top) return;
  event.preventDefault();
  top.close.current();
}

function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/**
 * Gives focus back to a closed layer's opener once the closing has settled, unless focus
 * went somewhere on purpose meanwhile. When the closing opened another layer (a menu's choice
 * opening a dialog), that layer returns focus there in its turn.
 */
function returnFocus(closed: Layer) {
  const opener = closed.opener;
  if (!opener) return;
  queueMicrotask(() => {
    const newer = layers.find(
      (layer) => layer.seq > closed.seq && !(layer.opener && layer.opener.isConnected),
    );
    if (newer) {
      newer.opener = opener;
      return;
    }
    if (opener.isConnected && focusedElement() === null) opener.focus();
  });
}

/**
 * Lets Escape close a dialog, sheet or popover while `open`, through the same `close` its close
 * button runs (so what that keeps, Escape keeps). With layers stacked, only the newest closes.
 * However the layer closes (Escape, its close button, a choice), focus goes back to the control
 * that opened it.
 */
export function useEscapeToClose(close: () => void, open = true) {
  const latest = useRef(close);
  latest.current = close;
  // Taken while the opening is drawn, before anything inside the layer can take focus.
  const opener = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) opener.current = focusedElement();
  wasOpen.current = open;
  useEffect(() => {
    if (!open) return;
    openings += 1;
    const layer: Layer = {
      seq: openings,
      close: { current: () => latest.current() },
      opener: opener.current,
    };
    layers.push(layer);
    if (layers.length === 1) document.addEventListener('keydown', onKeyDown);
    return () => {
      layers.splice(layers.indexOf(layer), 1);
      if (layers.length === 0) document.removeEventListener('keydown', onKeyDown);
      returnFocus(layer);
    };
  }, [open]);
}
