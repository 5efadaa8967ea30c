import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { CloseButton } from '../foundation/ui/CloseButton';

export interface SideSheetProps {
  open: boolean;
  onClose(): void;
  title: string;
  subtitle?: string;
  children: ReactNode;
  footer?: ReactNode;
  /** Lets a click beside the sheet close it; a sheet holding a typed form closes by its buttons. */
  closeOnBackdrop?: boolean;
}

/** A panel sliding in from the right over a dimmed page. */
export function SideSheet({
  open,
  onClose,
  title,
  subtitle,
  children,
  footer,
  closeOnBackdrop = false,
}: SideSheetProps) {
  if (!open) return null;
  return createPortal(
    <div className="fixed inset-0 z-50 flex justify-end">
      <div
        data-testid="sheet-backdrop"
        className="absolute inset-0 bg-black/40"
        onClick={closeOnBackdrop ? onClose : undefined}
      />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="relative flex h-full w-full max-w-xl flex-col bg-white shadow-xl dark:bg-slate-900"
      >
        <div className="flex items-start justify-between gap-3 border-b border-gray-100 px-6 py-4 dark:border-slate-800">
          <div>
            <h2 className="text-lg font-semibold text-ink">{title}</h2>
            {subtitle ? <p className="text-sm text-ink-muted">{subtitle}</p> : null}
          </div>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-slate-800"
          />
        </div>
        <div className="flex-1 overflow-y-auto px-6 py-5">{children}</div>
        {footer ? (
          <div className="border-t border-gray-100 px-6 py-4 dark:border-slate-800">{footer}</div>
        ) : null}
      </div>
    </div>,
    document.body,
  );
}
