import { LoaderCircle } from 'lucide-react';
import type { ReactNode } from 'react';

/**
 * A spinner for a control whose own action is under way (a button saving or sending, an
 * upload box uploading): the control already says what it does, so the spinner is hidden
 * from screen readers. Content still being read is never drawn with it: use `SectionLoader`,
 * which says it is loading.
 */
export function Spinner({ className = 'h-4 w-4' }: { className?: string }) {
  return <LoaderCircle aria-hidden="true" className={`animate-spin ${className}`} />;
}

/** How much room the content being read takes; a line holds a few words in place of the ring. */
export type LoaderSize = 'window' | 'page' | 'panel' | 'inline' | 'line';

const ROOM: Record<LoaderSize, { box: string; ring: string }> = {
  window: { box: 'flex min-h-screen items-center justify-center', ring: 'h-10 w-10' },
  page: { box: 'flex justify-center py-20', ring: 'h-8 w-8' },
  panel: { box: 'flex justify-center py-6', ring: 'h-6 w-6' },
  inline: { box: 'inline-flex items-center', ring: 'h-4 w-4' },
  line: { box: 'block', ring: 'h-4 w-4' },
};

/**
 * Stands for content still being read (a window, page, panel, list, card or row): announced
 * as a status named "Loading", so screen readers and the browser checks know the part is not
 * drawn yet. The one loader for content; a button's own work uses `Spinner`.
 */
export function SectionLoader({
  size = 'page',
  label = 'Loading',
  className = 'text-brand-600',
  children,
}: {
  size?: LoaderSize;
  /** Says what loads, when more than one part may ("Loading visits"); starts with "Loading". */
  label?: string;
  /** Colour and extra room, where the place it stands in needs them. */
  className?: string;
  /** Words drawn in place of the ring ("Loading available times…"). */
  children?: ReactNode;
}) {
  const room = ROOM[size];
  return (
    <div role="status" aria-label={label} className={`${room.box} ${className}`}>
      {children ?? <Spinner className={room.ring} />}
    </div>
  );
}
