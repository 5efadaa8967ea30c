import type { ReactNode } from 'react';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { useRowWindow } from '../foundation/ui/useRowWindow';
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

const linkKey = (link: ConsentLink) => link.id;

/**
 * A table of links that draws only the rows in view: a clinic keeps thousands of links, and
 * drawing them all would hold the page for seconds.
 */
export function LinksTable({ links, columns }: { links: ConsentLink[]; columns: LinkColumn[] }) {
  const view = useRowWindow(links, linkKey, { rowHeight: ROW_HEIGHT });
  return (
    <div
      ref={view.boxRef}
      className="max-h-[70vh] overflow-auto rounded-xl border border-gray-200 bg-white dark:bg-slate-900"
    >
      <table className="w-full text-left text-sm" aria-rowcount={view.rowCount}>
        <thead className="sticky top-0 z-10 bg-white shadow-[inset_0_-1px_0_var(--color-gray-100)] dark:bg-slate-900">
          <tr aria-rowindex={1}>
            {columns.map((column) => (
              <th key={column.title} className={TH}>
                {column.title}
              </th>
            ))}
          </tr>
        </thead>
        <tbody ref={view.listRef}>
          {view.parts.map((part) => {
            if (part.kind === 'space')
              return <SpaceRow key={part.key} height={part.height} columns={columns.length} />;
            const link = links[part.index];
            return (
              <tr key={link.id} {...view.rowProps(part.index)}>
                {columns.map((column) => (
                  <td key={column.title} className={CELL}>
                    {column.cell(link)}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
