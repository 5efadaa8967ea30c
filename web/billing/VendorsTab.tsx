/**
 * The finance page's "Vendors" tab: the clinic's suppliers with what is owed to each, and the
 * dialogs that add and edit them and book their bills and payments.
 *
 * Props:
 * - `clinicId`: the current clinic.
 * - `rootClinicId`: its root clinic (the clinic itself when it has no parent). Vendors are the
 *   root clinic's: the list, the vendor dialog and the transaction dialog all use it, so a
 *   branch never makes a second vendor of the same name. Until it is known the current clinic
 *   stands in.
 * - `search`, `onSearchChange` (optional): the page's one search text, shared by its tabs;
 *   without them the tab keeps a search text of its own.
 * - `refreshKey` (optional): any value; a change reads the vendors again (the page's reload).
 * - `onChanged` (optional): called after a vendor or a transaction is saved or a vendor removed.
 */
import { useMemo, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { useToast } from '../foundation/ui/ToastProvider';
import type { VendorRow } from './billingRecords';
import { formatRupeesWhole } from './formatRupeesWhole';
import {
  CELL,
  FigureCard,
  MoneyTable,
  PRIMARY_BUTTON,
  SearchBox,
  SECONDARY_BUTTON,
} from './MoneyTabParts';
import { useClinicRows } from './useClinicRows';
import { isOwing, totalOwed, vendorsMatching } from './vendorFigures';
import { VendorDialog } from './VendorDialog';
import { VendorTransactionDialog } from './VendorTransactionDialog';

export interface VendorsTabProps {
  clinicId: string;
  rootClinicId: string;
  search?: string;
  onSearchChange?(search: string): void;
  refreshKey?: unknown;
  onChanged?(): void;
}

type Dialog = { kind: 'vendor'; vendor: VendorRow | null } | { kind: 'transaction' } | null;

export function VendorsTab({
  clinicId,
  rootClinicId,
  search: sharedSearch,
  onSearchChange,
  refreshKey,
  onChanged,
}: VendorsTabProps) {
  const vendorClinicId = rootClinicId || clinicId;
  const { can } = usePermissions();
  const { showToast } = useToast();
  const confirm = useConfirm();
  const [ownSearch, setOwnSearch] = useState('');
  const search = sharedSearch ?? ownSearch;
  const setSearch = onSearchChange ?? setOwnSearch;
  const vendors = useClinicRows<VendorRow>('vendors', vendorClinicId || null, false, refreshKey);
  const [dialog, setDialog] = useState<Dialog>(null);

  const owed = useMemo(() => totalOwed(vendors.rows), [vendors.rows]);
  const shown = useMemo(() => vendorsMatching(vendors.rows, search), [vendors.rows, search]);
  const canWrite = can('finance', 'write');
  const canEdit = can('finance', 'edit');
  const canDelete = can('finance', 'delete');

  const changed = () => {
    void vendors.reload();
    onChanged?.();
  };

  const remove = async (vendor: VendorRow) => {
    if (!(await confirm(`Remove ${vendor.name} from vendors?`))) return;
    const { error } = await backendClient.from('vendors').delete().eq('id', vendor.id);
    if (error) {
      showToast(`Could not remove vendor: ${error.message}`, 'error');
      return;
    }
    showToast('Vendor removed.', 'success');
    changed();
  };

  const head = ['Vendor', 'Category', 'Contact', 'Open Balance', 'Status'];
  if (canEdit || canDelete) head.push('Actions');

  return (
    <div className="flex flex-col gap-4">
      <div className="grid gap-3 sm:grid-cols-2">
        <FigureCard
          title="Vendors"
          value={String(vendors.rows.length)}
          caption="See the breakdown →"
        />
        <FigureCard
          title="Owed to vendors"
          value={formatRupeesWhole(owed)}
          caption={
            owed === 0
              ? 'Nothing outstanding with any vendor right now.'
              : 'Across all vendors with an open balance.'
          }
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchBox value={search} placeholder="Search vendors..." onChange={setSearch} />
        {canWrite && (
          <>
            <button
              type="button"
              onClick={() => setDialog({ kind: 'vendor', vendor: null })}
              className={SECONDARY_BUTTON}
            >
              New vendor profile
            </button>
            <button
              type="button"
              onClick={() => setDialog({ kind: 'transaction' })}
              className={PRIMARY_BUTTON}
            >
              Add Transaction
            </button>
          </>
        )}
      </div>
      <MoneyTable
        head={head}
        loading={vendors.loading}
        empty={
          vendors.rows.length === 0 ? (
            <>
              <p className="font-medium text-ink">No vendors yet</p>
              <p className="mx-auto mt-1 max-w-md text-sm text-ink-muted">
                Add a transaction for a lab, supplier or consultant and they'll show up here — or a
                lab order against a partner will add one automatically.
              </p>
            </>
          ) : null
        }
      >
        {shown.map((vendor) => (
          <tr key={vendor.id}>
            <td className={CELL}>
              <span className="block font-medium text-ink">{vendor.name}</span>
              {vendor.gst_number && (
                <span className="block text-xs text-ink-muted">GST {vendor.gst_number}</span>
              )}
            </td>
            <td className={CELL}>
              {vendor.category ? (
                <span className="rounded-full bg-gray-100 px-2 py-0.5 text-xs font-medium whitespace-nowrap text-gray-700">
                  {vendor.category}
                </span>
              ) : (
                '—'
              )}
            </td>
            <td className={CELL}>{vendor.phone || vendor.email || '—'}</td>
            <td className={`${CELL} font-medium whitespace-nowrap`}>
              {formatRupeesWhole(vendor.amount_owed)}
            </td>
            <td className={CELL}>
              {isOwing(vendor) ? (
                <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800">
                  Owing
                </span>
              ) : (
                <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                  Settled
                </span>
              )}
            </td>
            {(canEdit || canDelete) && (
              <td className={`${CELL} whitespace-nowrap`}>
                {canEdit && (
                  <button
                    type="button"
                    onClick={() => setDialog({ kind: 'vendor', vendor })}
                    className="mr-3 text-sm font-medium text-brand-700 hover:underline"
                  >
                    Edit vendor
                  </button>
                )}
                {canDelete && (
                  <button
                    type="button"
                    onClick={() => void remove(vendor)}
                    className="text-sm font-medium text-red-600 hover:underline"
                  >
                    Delete vendor
                  </button>
                )}
              </td>
            )}
          </tr>
        ))}
      </MoneyTable>
      <VendorDialog
        open={dialog?.kind === 'vendor'}
        vendor={dialog?.kind === 'vendor' ? dialog.vendor : null}
        clinicId={vendorClinicId}
        onClose={() => setDialog(null)}
        onSaved={changed}
      />
      <VendorTransactionDialog
        open={dialog?.kind === 'transaction'}
        clinicId={vendorClinicId}
        onClose={() => setDialog(null)}
        onSaved={changed}
      />
    </div>
  );
}
