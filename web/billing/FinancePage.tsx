import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { FinancePageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';
import { useToast } from '../foundation/ui/ToastProvider';
import { AddExpenseDialog } from './AddExpenseDialog';
import { AllPaymentsTab } from './AllPaymentsTab';
import type { InvoiceRow } from './billingRecords';
import { CollectionsTab } from './CollectionsTab';
import { CompactInvoiceList } from './CompactInvoiceList';
import { DrillDownPanel } from './DrillDownPanel';
import { clinicToday, type FinancePeriod } from './financeDates';
import type { DrillDownKind } from './financeDrillDown';
import {
  FinanceExportDialog,
  type CollectionsExport,
  type LedgerExport,
} from './FinanceExportDialog';
import {
  exportRows,
  invoiceFigures,
  ledgerTotals,
  loweredTexts,
  searchRows,
} from './financeFigures';
import { InvoiceEditor } from './InvoiceEditor';
import { invoiceQuickSendUrl } from './invoiceQuickSend';
import { downloadLedgerCsv } from './ledgerCsv';
import { LedgerTab } from './LedgerTab';
import { PettyCashTab } from './PettyCashTab';
import { useConfirmedRemoval } from './useConfirmedRemoval';
import { useFinanceLists, type FinanceList } from './useFinanceLists';
import { VendorsTab } from './VendorsTab';

type Tab = 'today' | 'payments' | 'ledger' | 'petty' | 'vendors';
const TABS: { key: Tab; label: string }[] = [
  { key: 'today', label: "Today's Collection" },
  { key: 'payments', label: 'All payments' },
  { key: 'ledger', label: 'Ledger' },
  { key: 'petty', label: 'Petty cash' },
  { key: 'vendors', label: 'Vendors' },
];

// The list each tab but Today's Collection shows; that tab reads its day's money in alone.
const TAB_LIST: Readonly<Record<Exclude<Tab, 'today'>, FinanceList>> = {
  payments: 'invoices',
  ledger: 'ledger',
  petty: 'drawer',
  vendors: 'vendors',
};

const WIDE = '(min-width: 768px)';
const subscribeWide = (change: () => void) => {
  const query = window.matchMedia?.(WIDE);
  query?.addEventListener('change', change);
  return () => query?.removeEventListener('change', change);
};
const isWide = () => window.matchMedia?.(WIDE).matches ?? true;

/** The clinic's money screen: collections, invoices, the cash book, the drawer and suppliers. */
export function FinancePage({ openNewInvoiceOnMount, onOpenedNewInvoice }: FinancePageProps) {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const { can } = usePermissions();
  const { showToast } = useToast();
  const removeRow = useConfirmedRemoval();
  const wide = useSyncExternalStore(subscribeWide, isWide, () => true);
  const [tab, setTab] = useState<Tab>('today');
  const [search, setSearch] = useState('');
  const [day, setDay] = useState(() => clinicToday());
  const [editor, setEditor] = useState<{ invoiceId: string | null } | null>(null);
  const [exportMode, setExportMode] = useState<'collections' | 'ledger' | null>(null);
  const [expenseOpen, setExpenseOpen] = useState(false);
  const [drillDown, setDrillDown] = useState<{
    kind: DrillDownKind;
    period: FinancePeriod;
  } | null>(null);

  // The drawer and the vendors are filed under the root clinic, so every branch shares them.
  const rootClinic = rootClinicId ?? clinicId;
  const needed: FinanceList[] = [];
  if (!wide) needed.push('invoices');
  else if (tab !== 'today') needed.push(TAB_LIST[tab]);
  if (drillDown) needed.push('invoices', 'ledger', 'drawer');
  if (exportMode) needed.push('ledger');
  const { lists, collection, loading, refreshing, reload } = useFinanceLists(
    clinicId,
    rootClinic,
    needed,
    wide && tab === 'today' ? day : null,
  );

  useEffect(() => {
    if (!openNewInvoiceOnMount) return;
    setEditor({ invoiceId: null });
    onOpenedNewInvoice();
  }, [openNewInvoiceOnMount, onOpenedNewInvoice]);

  const invoiceTexts = useMemo(
    () => loweredTexts(lists.invoices, (row) => [row.patients?.name, row.invoice_number]),
    [lists.invoices],
  );
  const ledgerTexts = useMemo(
    () => loweredTexts(lists.ledger, (row) => [row.entity_name]),
    [lists.ledger],
  );
  const figures = useMemo(() => invoiceFigures(lists.invoices), [lists.invoices]);
  const totals = useMemo(() => ledgerTotals(lists.ledger), [lists.ledger]);
  const shownInvoices = useMemo(
    () => searchRows(lists.invoices, invoiceTexts, search),
    [lists.invoices, invoiceTexts, search],
  );
  const shownLedger = useMemo(
    () => searchRows(lists.ledger, ledgerTexts, search),
    [lists.ledger, ledgerTexts, search],
  );

  const openInvoice = useCallback((id: string) => setEditor({ invoiceId: id }), []);
  const newInvoice = useCallback(() => setEditor({ invoiceId: null }), []);
  const openDrillDown = useCallback(
    (kind: DrillDownKind) => setDrillDown({ kind, period: 'all' }),
    [],
  );

  const quickSend = useCallback(
    (invoice: InvoiceRow) => {
      const url = invoiceQuickSendUrl(invoice);
      if (!url) {
        showToast('No phone number on file for this patient.', 'error');
        return;
      }
      window.open(url, '_blank');
    },
    [showToast],
  );

  const deleteEntry = useCallback(
    (id: string) =>
      removeRow({
        question: 'Are you sure you want to delete this ledger entry?',
        table: 'ledger_entries',
        id,
        failure: 'Could not delete entry',
        done: 'Entry deleted successfully.',
        afterwards: reload,
      }),
    [removeRow, reload],
  );

  const exportCollections = ({ from, to, format }: CollectionsExport) => {
    const rows = exportRows(lists.ledger, from, to, 'in');
    if (format === 'csv') downloadLedgerCsv(rows, `collections_${from}.csv`);
    // Printed once the dialog has closed, so the sheet shows the page and not the dialog.
    else window.setTimeout(() => window.print(), 0);
    showToast('Export ready — check your downloads.', 'success');
  };

  const exportLedger = ({ from, to, show }: LedgerExport) => {
    downloadLedgerCsv(exportRows(lists.ledger, from, to, show), `ledger_${from}_to_${to}.csv`);
    showToast('Export ready — check your downloads.', 'success');
  };

  const canCreate = can('finance', 'write');
  const searchProps = { search, onSearchChange: setSearch };
  const reloadPage = () => void reload();

  const drillDownData = useMemo(
    () => ({ invoices: lists.invoices, ledger: lists.ledger, drawer: lists.drawer }),
    [lists],
  );

  return (
    <div className="flex flex-col gap-4 p-4 md:p-6">
      {wide ? (
        <>
          <PageHeader
            title="Finance"
            subtitle="Collections, invoices and the clinic ledger"
            onRefresh={reloadPage}
            refreshing={refreshing}
          />
          <div
            role="tablist"
            aria-label="Finance"
            className="flex flex-wrap gap-1 border-b border-gray-200"
          >
            {TABS.map(({ key, label }) => (
              <button
                key={key}
                type="button"
                role="tab"
                aria-selected={tab === key}
                onClick={() => setTab(key)}
                className={`-mb-px border-b-2 px-3 py-2 text-sm font-medium ${
                  tab === key
                    ? 'border-brand-600 text-brand-700 dark:border-brand-300'
                    : 'border-transparent text-gray-500 hover:text-gray-800'
                }`}
              >
                {label}
              </button>
            ))}
          </div>
          {tab === 'today' && (
            <CollectionsTab
              ledger={collection}
              loading={loading}
              day={day}
              onDayChange={setDay}
              {...searchProps}
              canCreate={canCreate}
              onExport={() => setExportMode('collections')}
              onNewInvoice={newInvoice}
              onOpenInvoice={openInvoice}
            />
          )}
          {tab === 'payments' && (
            <AllPaymentsTab
              invoices={shownInvoices}
              figures={figures}
              loading={loading}
              {...searchProps}
              canCreate={canCreate}
              onExport={() => setExportMode('collections')}
              onNewInvoice={newInvoice}
              onOpenInvoice={openInvoice}
              onQuickSend={quickSend}
              onDrillDown={openDrillDown}
            />
          )}
          {tab === 'ledger' && (
            <LedgerTab
              rows={shownLedger}
              totals={totals}
              loading={loading}
              {...searchProps}
              canCreate={canCreate}
              canDelete={can('finance', 'delete')}
              onExport={() => setExportMode('ledger')}
              onAddExpense={() => setExpenseOpen(true)}
              onOpenInvoice={openInvoice}
              onDelete={(id) => void deleteEntry(id)}
              onDrillDown={openDrillDown}
            />
          )}
          {tab === 'petty' && (
            <PettyCashTab
              clinicId={rootClinic ?? ''}
              entries={lists.drawer}
              loading={loading}
              {...searchProps}
              onChanged={reloadPage}
              onDrillDown={openDrillDown}
            />
          )}
          {tab === 'vendors' && (
            <VendorsTab
              clinicId={rootClinic ?? ''}
              vendors={lists.vendors}
              loading={loading}
              {...searchProps}
              onChanged={reloadPage}
            />
          )}
        </>
      ) : (
        <CompactInvoiceList
          invoices={shownInvoices}
          figures={figures}
          loading={loading}
          {...searchProps}
          canCreate={canCreate}
          onNewInvoice={newInvoice}
          onOpenInvoice={openInvoice}
        />
      )}
      {drillDown && (
        <DrillDownPanel
          kind={drillDown.kind}
          period={drillDown.period}
          data={drillDownData}
          onPeriodChange={(period) => setDrillDown({ ...drillDown, period })}
          onClose={() => setDrillDown(null)}
        />
      )}
      <FinanceExportDialog
        open={exportMode === 'collections'}
        ready={!loading}
        mode="collections"
        onClose={() => setExportMode(null)}
        onExport={exportCollections}
      />
      <FinanceExportDialog
        open={exportMode === 'ledger'}
        ready={!loading}
        mode="ledger"
        onClose={() => setExportMode(null)}
        onExport={exportLedger}
      />
      <AddExpenseDialog
        open={expenseOpen}
        onClose={() => setExpenseOpen(false)}
        onSaved={reloadPage}
      />
      <InvoiceEditor
        open={editor !== null}
        invoiceId={editor?.invoiceId ?? null}
        onClose={() => setEditor(null)}
        onSaved={reloadPage}
      />
    </div>
  );
}
