import { Mic } from 'lucide-react';
import { useSpeechDictation } from './useSpeechDictation';

export interface DictationButtonProps {
  onResult(text: string): void;
  title?: string;
  className?: string;
}

/** A microphone button; absent where the browser offers no speech recognition. */
export function DictationButton({
  onResult,
  title = 'Dictate',
  className = '',
}: DictationButtonProps) {
  const { supported, listening, start, stop } = useSpeechDictation(onResult);
  if (!supported) return null;
  const tooltip = listening ? 'Listening… tap to stop' : title;
  return (
    <button
      type="button"
      title={tooltip}
      aria-label={tooltip}
      aria-pressed={listening}
      onClick={listening ? stop : start}
      className={`rounded-md p-1.5 ${listening ? 'animate-pulse bg-red-100 text-red-600' : 'text-gray-500 hover:bg-gray-100 hover:text-gray-800'} ${className}`}
    >
      <Mic aria-hidden="true" className="h-4 w-4" />
    </button>
  );
}
