import type { Ref } from 'react';

// The look shared by the sign-in page and the sign-in offered over a page.
const INPUT =
  'w-full rounded-lg border border-gray-300 px-3 py-2.5 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';
export const PRIMARY_BUTTON =
  'flex w-full items-center justify-center gap-2 rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-60';

/** A labelled, required text box of the sign-in forms. */
export function TextField({
  label,
  onChange,
  inputRef,
  ...input
}: {
  label: string;
  type: 'email' | 'password';
  autoComplete: string;
  value: string;
  placeholder?: string;
  onChange(value: string): void;
  inputRef?: Ref<HTMLInputElement>;
}) {
  return (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-ink">
      {label}
      <input
        {...input}
        ref={inputRef}
        required
        onChange={(event) => onChange(event.target.value)}
        className={INPUT}
      />
    </label>
  );
}
