import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../foundation/ui/CloseButton';

export interface SidePanelProps {
  title: ReactNode;
  subtitle?: ReactNode;
  ariaLabel: string;
  onClose(): void;
  footer?: ReactNode;
  /** Controls shown in the header before the close button. */
  headerExtra?: ReactNode;
  /** A wider sheet, for a paper preview. */
  wide?: boolean;
  /** Off for a sheet whose typing a stray tap must not throw away. */
  closeOnBackdrop?: boolean;
  children: ReactNode;
}

/** A sheet on the right over a dimmed, blurred backdrop; a tap on the backdrop closes it unless told not to. */
export function SidePanel({
  title,
  subtitle,
  ariaLabel,
  onClose,
  footer,
  headerExtra,
  wide = false,
  closeOnBackdrop = true,
  children,
}: SidePanelProps) {
  return createPortal(
    <div className="fixed inset-0 z-50 flex justify-end">
      <div
        data-testid="panel-backdrop"
        className="absolute inset-0 bg-black/40 backdrop-blur-sm"
        onClick={closeOnBackdrop ? onClose : undefined}
      />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={ariaLabel}
        className={`relative flex h-full w-full ${wide ? 'max-w-xl' : 'max-w-md'} flex-col bg-white shadow-2xl dark:bg-slate-900 dark:text-slate-100`}
      >
        <div
          data-sheet-header
          className="flex items-start justify-between gap-3 border-b border-gray-100 px-5 py-4 dark:border-slate-800"
        >
          <div className="min-w-0 flex-1">
            <h2 className="text-lg font-semibold">{title}</h2>
            {subtitle && <p className="text-sm text-ink-muted dark:text-slate-400">{subtitle}</p>}
          </div>
          {headerExtra}
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1.5 text-gray-500 hover:bg-gray-100 dark:hover:bg-slate-800"
          />
        </div>
        {/* Focusable, so the keyboard scrolls it even when nothing in it takes the focus. */}
        <div
          tabIndex={0}
          role="region"
          aria-label={`${ariaLabel} details`}
          className="flex-1 space-y-5 overflow-y-auto px-5 py-4 focus:outline-none focus-visible:ring-2 focus-visible:ring-brand-500 focus-visible:ring-inset"
        >
          {children}
        </div>
        {footer && (
          <footer className="border-t border-gray-100 px-5 py-3 dark:border-slate-800">
            {footer}
          </footer>
        )}
      </aside>
    </div>,
    document.body,
  );
}
