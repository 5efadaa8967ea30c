import { RefreshCw } from 'lucide-react';
import type { ReactNode } from 'react';

export interface PageHeaderProps {
  title: ReactNode;
  subtitle?: ReactNode;
  onRefresh?: () => void;
  refreshing?: boolean;
  right?: ReactNode;
}

export function PageHeader({ title, subtitle, onRefresh, refreshing, right }: PageHeaderProps) {
  return (
    <header className="mb-6 flex flex-wrap items-start justify-between gap-4">
      <div className="min-w-0">
        <h1 className="text-2xl font-bold text-ink">{title}</h1>
        {subtitle && <p className="mt-1 text-sm text-ink-muted">{subtitle}</p>}
      </div>
      {(right || onRefresh) && (
        <div className="flex flex-wrap items-center gap-2">
          {right}
          {onRefresh && (
            <button
              type="button"
              title="Refresh"
              aria-label="Refresh"
              onClick={onRefresh}
              disabled={refreshing}
              className="rounded-lg border border-gray-200 bg-white p-2 text-gray-600 hover:bg-gray-50 disabled:cursor-not-allowed disabled:opacity-60"
            >
              <RefreshCw
                aria-hidden="true"
                className={`h-4 w-4 ${refreshing ? 'animate-spin' : ''}`}
              />
            </button>
          )}
        </div>
      )}
    </header>
  );
}
