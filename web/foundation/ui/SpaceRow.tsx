/** The space a windowed table keeps for the rows it does not draw, across its columns. */
export function SpaceRow({ height, columns }: { height: number; columns: number }) {
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={columns} className="p-0" />
    </tr>
  );
}
