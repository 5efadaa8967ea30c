export interface VisibleFieldSwitchProps {
  label: string;
  sub: string;
  checked: boolean | null | undefined;
  onChange(checked: boolean): void;
  link?: { label: string; onClick?: () => void };
}

/** One print switch; ticked unless its value is exactly false. */
export function VisibleFieldSwitch({
  label,
  sub,
  checked,
  onChange,
  link,
}: VisibleFieldSwitchProps) {
  const on = checked !== false;
  return (
    <div className="py-2">
      <label className="flex cursor-pointer items-start justify-between gap-3">
        <span>
          <span className="block text-sm font-medium text-gray-900">{label}</span>
          <span className="block text-xs text-gray-500">{sub}</span>
        </span>
        <input
          type="checkbox"
          role="switch"
          checked={on}
          onChange={(event) => onChange(event.target.checked)}
          className="mt-1 h-4 w-4 accent-brand-600"
        />
      </label>
      {link ? (
        <button
          type="button"
          onClick={link.onClick}
          disabled={!link.onClick}
          className="mt-1 text-xs font-medium text-brand-600 hover:underline disabled:cursor-not-allowed disabled:opacity-50 dark:text-brand-200"
        >
          {link.label} ↗
        </button>
      ) : null}
    </div>
  );
}
