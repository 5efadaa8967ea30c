import type { Ref } from 'react';

import { keepSixDigits } from './masterPassword';

interface MasterPasswordFieldProps {
  value: string;
  /** Called with the typed text reduced to at most six digits. */
  onChange(digits: string): void;
  /** Enter submits even while the submit button is disabled below six digits. */
  onEnter(): void;
  inputRef?: Ref<HTMLInputElement>;
  placeholder?: string;
  className: string;
}

/** The six-digit master-password input shared by the lock screen and guarded deletes. */
export function MasterPasswordField({
  value,
  onChange,
  onEnter,
  inputRef,
  placeholder,
  className,
}: MasterPasswordFieldProps) {
  return (
    <input
      ref={inputRef}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      autoFocus
      aria-label="Master password"
      placeholder={placeholder}
      value={value}
      onChange={(event) => onChange(keepSixDigits(event.target.value))}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          onEnter();
        }
      }}
      className={className}
    />
  );
}
