import { Spinner } from './Spinner';

export function SubmitButton({ busy, label }: { busy?: boolean; label: string }) {
  return (
    <button
      type="submit"
      disabled={busy}
      className="flex w-full items-center justify-center gap-2 rounded-lg bg-brand-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-brand-800 disabled:cursor-not-allowed disabled:opacity-60"
    >
      {busy && <Spinner />}
      {label}
    </button>
  );
}
