/** Stands where a section that is not part of this build yet will be mounted. */
export function SectionPlaceholder({ title }: { title: string }) {
  return (
    <div className="rounded-xl border border-dashed border-gray-300 dark:border-gray-600 bg-white dark:bg-gray-900 p-10 text-center">
      <h2 className="text-lg font-semibold text-ink dark:text-gray-100">{title}</h2>
      <p className="mt-1 text-sm text-ink-muted dark:text-gray-400">
        This section is not available yet.
      </p>
    </div>
  );
}
