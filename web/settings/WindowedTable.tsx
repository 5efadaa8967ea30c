import type { ReactNode } from 'react';
import type { RowWindowView } from '../foundation/ui/useRowWindow';

/** Lists longer than this scroll in a box that draws only the rows in view. */
export const WINDOW_FROM_ROWS = 60;

export interface WindowedTableHeading {
  label: string;
  /** Extra classes of this column's heading (a fixed width). */
  className?: string;
}

/**
 * The scroll box, table and sticky heading of a master list drawn through `useRowWindow`
 * (with `wholeUpTo: WINDOW_FROM_ROWS`); `children` are the body's rows.
 */
export function WindowedTable({
  list,
  headings,
  children,
}: {
  list: RowWindowView;
  headings: readonly WindowedTableHeading[];
  children: ReactNode;
}) {
  return (
    <div
      ref={list.boxRef}
      className={`overflow-x-auto rounded-xl border border-gray-200 bg-white ${
        list.windowed ? 'max-h-[70vh] overflow-y-auto' : ''
      }`}
    >
      <table
        className="w-full table-fixed text-left text-sm"
        // Only a windowed list leaves rows out, which its count tells assistive technology.
        aria-rowcount={list.windowed ? list.rowCount : undefined}
      >
        <thead className="sticky top-0 z-10 bg-brand-900 text-white">
          <tr aria-rowindex={1}>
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
        <tbody ref={list.listRef} className="divide-y divide-gray-100">
          {children}
        </tbody>
      </table>
    </div>
  );
}
