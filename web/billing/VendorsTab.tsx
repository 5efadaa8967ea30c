/**
 * The finance page's "Vendors" tab: the clinic's suppliers with what is owed to each, and the
 * dialogs that add and edit them and book their bills and payments. The page reads the vendors
 * with its other lists.
 *
 * Props:
 * - `clinicId`: the clinic the vendors are filed under: the current clinic's root (the clinic
 *   itself when it has no parent). The page's list, the vendor dialog and the transaction
 *   dialog all use it, so a branch never makes a second vendor of the same name. Until the
 *   root is known the current clinic stands in.
 * - `vendors`: the vendors, newest first; `loading`: true until the first read has answered.
 * - `search`, `onSearchChange`: the page's one search text, shared by its tabs.
 * - `onChanged`: called after a vendor or a transaction is saved or a vendor removed, so the
 *   page reloads.
 */
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { useMemo, useState } from 'react';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { VendorRow } from './billingRecords';
import { formatRupeesWhole } from './formatRupees';
import {
  dangerLink,
  FigureCard,
  FinanceList,
  linkButton,
  plainButton,
  primaryButton,
  SearchField,
} from './FinanceUi';
import { useConfirmedRemoval } from './useConfirmedRemoval';
import { isOwing, totalOwed, vendorsMatching } from './vendorFigures';
import { VendorDialog } from './VendorDialog';
import { VendorTransactionDialog } from './VendorTransactionDialog';

export interface VendorsTabProps {
  clinicId: string;
  vendors: readonly VendorRow[];
  loading: boolean;
  /** Why the vendors could not be read; their figures are then not shown. */
  error: string | null;
  /** Reads the vendors again after a failed read. */
  onRetry(): void;
  search: string;
  onSearchChange(search: string): void;
  onChanged(): void;
}

type Dialog = { kind: 'vendor'; vendor: VendorRow | null } | { kind: 'transaction' } | null;

export function VendorsTab({
  clinicId,
  vendors,
  loading,
  error,
  onRetry,
  search,
  onSearchChange,
  onChanged,
}: VendorsTabProps) {
  const { can } = usePermissions();
  const removeRow = useConfirmedRemoval();
  const [dialog, setDialog] = useState<Dialog>(null);

  const owed = useMemo(() => totalOwed(vendors), [vendors]);
  const shown = useMemo(() => vendorsMatching(vendors, search), [vendors, search]);
  const canWrite = can('finance', 'write');
  const canEdit = can('finance', 'edit');
  const canDelete = can('finance', 'delete');

  const remove = (vendor: VendorRow) =>
    removeRow({
      question: `Remove ${vendor.name} from vendors?`,
      table: 'vendors',
      id: vendor.id,
      failure: 'Could not remove vendor',
      done: 'Vendor removed.',
      afterwards: onChanged,
    });

  const head = ['Vendor', 'Category', 'Contact', 'Open Balance', 'Status'];
  if (canEdit || canDelete) head.push('Actions');

  return (
    <div className="flex flex-col gap-4">
      {error && <ReadFailed message="Could not load the vendors." onRetry={onRetry} />}
      <div className="grid gap-3 sm:grid-cols-2">
        <FigureCard
          title="Vendors"
          value={error ? '—' : String(vendors.length)}
          caption="See the breakdown →"
        />
        <FigureCard
          title="Owed to vendors"
          value={error ? '—' : formatRupeesWhole(owed)}
          caption={
            error
              ? null
              : owed === 0
                ? 'Nothing outstanding with any vendor right now.'
                : 'Across all vendors with an open balance.'
          }
        />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchField value={search} onChange={onSearchChange} placeholder="Search vendors..." />
        {canWrite && (
          <>
            <button
              type="button"
              onClick={() => setDialog({ kind: 'vendor', vendor: null })}
              className={plainButton}
            >
              New vendor profile
            </button>
            <button
              type="button"
              onClick={() => setDialog({ kind: 'transaction' })}
              className={primaryButton}
            >
              Add Transaction
            </button>
          </>
        )}
      </div>
      <FinanceList
        error={error}
        loading={loading}
        empty={
          vendors.length === 0
            ? {
                title: 'No vendors yet',
                detail:
                  "Add a transaction for a lab, supplier or consultant and they'll show up here — or a lab order against a partner will add one automatically.",
              }
            : null
        }
        label="Vendors"
        head={head}
        rows={shown}
        row={(vendor) => ({
          cells: [
            <>
              <div className="font-medium text-ink">{vendor.name}</div>
              {vendor.gst_number && (
                <div className="text-xs text-gray-500">GST {vendor.gst_number}</div>
              )}
            </>,
            vendor.category ? (
              <span className="inline-block rounded-full bg-gray-100 px-2 py-0.5 text-xs font-medium whitespace-nowrap text-gray-700">
                {vendor.category}
              </span>
            ) : (
              '—'
            ),
            vendor.phone || vendor.email || '—',
            <span className="font-semibold whitespace-nowrap text-ink">
              {formatRupeesWhole(vendor.amount_owed)}
            </span>,
            isOwing(vendor) ? (
              <span className="inline-block rounded-full bg-amber-50 px-2 py-0.5 text-xs font-medium text-amber-800 dark:bg-amber-950 dark:text-amber-300">
                Owing
              </span>
            ) : (
              <span className="inline-block rounded-full bg-emerald-50 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-950 dark:text-emerald-300">
                Settled
              </span>
            ),
            ...(canEdit || canDelete
              ? [
                  <div className="flex gap-3 whitespace-nowrap">
                    {canEdit && (
                      <button
                        type="button"
                        onClick={() => setDialog({ kind: 'vendor', vendor })}
                        className={linkButton}
                      >
                        Edit vendor
                      </button>
                    )}
                    {canDelete && (
                      <button
                        type="button"
                        onClick={() => void remove(vendor)}
                        className={dangerLink}
                      >
                        Delete vendor
                      </button>
                    )}
                  </div>,
                ]
              : []),
          ],
        })}
      />
      <VendorDialog
        open={dialog?.kind === 'vendor'}
        vendor={dialog?.kind === 'vendor' ? dialog.vendor : null}
        clinicId={clinicId}
        onClose={() => setDialog(null)}
        onSaved={onChanged}
      />
      <VendorTransactionDialog
        open={dialog?.kind === 'transaction'}
        clinicId={clinicId}
        onClose={() => setDialog(null)}
        onSaved={onChanged}
      />
    </div>
  );
}
