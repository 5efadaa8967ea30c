import type { ReactNode } from 'react';
import type { useRowWindow } from './useRowWindow';

export interface WindowedTableHeading {
  label: string;
  /** Extra classes of this column's heading (a fixed width). */
  className?: string;
}

/**
 * The scroll box, table and sticky heading of a master list drawn through `useRowWindow`;
 * `children` are the body's rows.
 */
export function WindowedTable({
  list,
  headings,
  children,
}: {
  list: ReturnType<typeof useRowWindow>;
  headings: readonly WindowedTableHeading[];
  children: ReactNode;
}) {
  return (
    <div
      ref={list.box}
      onScroll={list.onScroll}
      className={`overflow-x-auto rounded-xl border border-gray-200 bg-white ${
        list.windowed ? 'max-h-[70vh] overflow-y-auto' : ''
      }`}
    >
      <table className="w-full table-fixed text-left text-sm">
        <thead className="sticky top-0 z-10 bg-brand-900 text-white">
          <tr>
            {headings.map(({ label, className }) => (
              <th
                key={label}
                className={
                  className ? `${className} px-4 py-2 font-medium` : 'px-4 py-2 font-medium'
                }
              >
                {label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y divide-gray-100">{children}</tbody>
      </table>
    </div>
  );
}
