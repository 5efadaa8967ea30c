import { useEffect, type RefObject } from 'react';
import { useEscapeToClose } from '../ui/useEscapeToClose';

/**
 * Calls `onOutside` on a mouse press outside the element, or on Escape, while `active`: the
 * two ways a popover or menu is put away.
 */
export function usePressOutside(
  ref: RefObject<HTMLElement | null>,
  active: boolean,
  onOutside: () => void,
): void {
  useEscapeToClose(onOutside, active);
  useEffect(() => {
    if (!active) return;
    const onPress = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) onOutside();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [ref, active, onOutside]);
}
