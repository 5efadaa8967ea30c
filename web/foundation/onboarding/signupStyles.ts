/** Class names the sign-up screens share. */
export const INPUT =
  'w-full rounded-lg border border-gray-300 px-3 py-2.5 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';
export const PRIMARY_BUTTON =
  'flex w-full items-center justify-center gap-2 rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-60';
export const SECONDARY_BUTTON =
  'flex items-center justify-center gap-2 rounded-lg border border-gray-300 px-4 py-2.5 text-sm font-medium text-ink hover:bg-gray-50';
export const LINK = 'text-sm font-medium text-brand-700 hover:text-brand-900';
export const LABEL = 'text-sm font-medium text-ink';
export const HINT = 'text-xs text-ink-muted';
