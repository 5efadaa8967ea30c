import { X } from 'lucide-react';
import { useEscapeToClose } from './useEscapeToClose';

const CLOSE_BUTTON_CLASS = 'rounded-lg p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700';

/** The cross in the corner of a dialog, sheet or card that closes it; Escape presses it too. */
export function CloseButton({
  onClick,
  className = CLOSE_BUTTON_CLASS,
}: {
  onClick(): void;
  /** Replaces the usual look, for the few places that sit or colour it differently. */
  className?: string;
}) {
  useEscapeToClose(onClick);
  return (
    <button type="button" aria-label="Close" onClick={onClick} className={className}>
      <X aria-hidden="true" className="h-5 w-5" />
    </button>
  );
}
