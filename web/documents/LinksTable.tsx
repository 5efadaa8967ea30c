import type { ReactNode } from 'react';
import { useVirtualRows } from '../foundation/ui/useVirtualRows';
import type { ConsentLink } from './consentLinks';

/** Every row has this height, so the rows not drawn can be stood in by their space. */
const ROW_HEIGHT = 44;
// Separators drawn as a shadow, which takes no height: a border would add a pixel per row
// and the drawn rows would drift from the space kept for the others.
const CELL =
  'h-11 px-3 align-middle whitespace-nowrap text-gray-800 shadow-[inset_0_-1px_0_var(--color-gray-100)]';
const TH = 'px-3 py-2 text-xs font-semibold tracking-wide text-gray-500 uppercase';

export interface LinkColumn {
  title: string;
  cell(link: ConsentLink): ReactNode;
}

/**
 * A table of links that draws only the rows in view: a clinic keeps thousands of links, and
 * drawing them all would hold the page for seconds.
 */
export function LinksTable({ links, columns }: { links: ConsentLink[]; columns: LinkColumn[] }) {
  const view = useVirtualRows(links.length, ROW_HEIGHT);
  return (
    <div
      ref={view.boxRef}
      onScroll={view.onScroll}
      className="max-h-[70vh] overflow-auto rounded-xl border border-gray-200 bg-white dark:bg-slate-900"
    >
      <table className="w-full text-left text-sm">
        <thead className="sticky top-0 z-10 bg-white shadow-[inset_0_-1px_0_var(--color-gray-100)] dark:bg-slate-900">
          <tr>
            {columns.map((column) => (
              <th key={column.title} className={TH}>
                {column.title}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {view.padTop > 0 ? <tr aria-hidden="true" style={{ height: view.padTop }} /> : null}
          {links.slice(view.start, view.end).map((link) => (
            <tr key={link.id}>
              {columns.map((column) => (
                <td key={column.title} className={CELL}>
                  {column.cell(link)}
                </td>
              ))}
            </tr>
          ))}
          {view.padBottom > 0 ? <tr aria-hidden="true" style={{ height: view.padBottom }} /> : null}
        </tbody>
      </table>
    </div>
  );
}
