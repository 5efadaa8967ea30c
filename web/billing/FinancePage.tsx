import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import type { FinancePageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';
import { useToast } from '../foundation/ui/ToastProvider';
import { AddExpenseDialog } from './AddExpenseDialog';
import { AllPaymentsTab } from './AllPaymentsTab';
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
import { InvoiceEditor } from './InvoiceEditor';
import { invoiceQuickSendUrl } from './invoiceQuickSend';
import { downloadLedgerCsv } from './ledgerCsv';
import { LedgerTab } from './LedgerTab';
import { PettyCashTab } from './PettyCashTab';
import { useConfirmedRemoval } from './useConfirmedRemoval';
import { useFinanceLists, type FinanceList } from './useFinanceLists';
import { useInvoiceList, useLedgerList, useMoneyChanges, useSettledSearch } from './useFinanceTabs';
import { VendorsTab } from './VendorsTab';

type Tab = 'today' | 'payments' | 'ledger' | 'petty' | 'vendors';
const TABS: { key: Tab; label: string }[] = [
  { key: 'today', label: "Today's Collection" },
  { key: 'payments', label: 'All payments' },
  { key: 'ledger', label: 'Ledger' },
  { key: 'petty', label: 'Petty cash' },
  { key: 'vendors', label: 'Vendors' },
];

// The short list each tab reads whole; the invoices and the cash book are read in pages.
const TAB_LIST: Readonly<Partial<Record<Tab, FinanceList>>> = {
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
  const tabList = wide ? TAB_LIST[tab] : undefined;
  if (tabList) needed.push(tabList);
  if (drillDown && ['drawer', 'spent', 'toppedUp'].includes(drillDown.kind)) needed.push('drawer');
  const { lists, errors, collection, loading, refreshing, reload } = useFinanceLists(
    clinicId,
    rootClinic,
    needed,
    wide && tab === 'today' ? day : null,
  );
  // Each change to the clinic's money moves this on, so every list and figure shown reads again.
  const [version, setVersion] = useState(0);
  const query = useSettledSearch(search);
  const showInvoices = !wide || tab === 'payments';
  const invoices = useInvoiceList(clinicId, showInvoices, query, version);
  const ledger = useLedgerList(clinicId, wide && tab === 'ledger', query, version);
  const reloadPage = useCallback(() => {
    setVersion((current) => current + 1);
    void reload();
  }, [reload]);
  useMoneyChanges(clinicId, reloadPage);
  const retryLists = useCallback(() => void reload(), [reload]);

  useEffect(() => {
    if (!openNewInvoiceOnMount) return;
    setEditor({ invoiceId: null });
    onOpenedNewInvoice();
  }, [openNewInvoiceOnMount, onOpenedNewInvoice]);

  const openInvoice = useCallback((id: string) => setEditor({ invoiceId: id }), []);
  const newInvoice = useCallback(() => setEditor({ invoiceId: null }), []);
  const openDrillDown = useCallback(
    (kind: DrillDownKind) => setDrillDown({ kind, period: 'all' }),
    [],
  );

  const quickSend = useCallback(
    (invoice: Parameters<typeof invoiceQuickSendUrl>[0]) => {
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
        afterwards: reloadPage,
      }),
    [removeRow],
  );

  // The export reads every row of its range at the moment it is asked for, a page at a time.
  const exportCollections = async (
    { from, to, format }: CollectionsExport,
    onProgress: (rows: number) => void,
  ) => {
    if (format === 'pdf') {
      // Printed once the dialog has closed, so the sheet shows the page and not the dialog.
      window.setTimeout(() => window.print(), 0);
      return null;
    }
    const error = await downloadLedgerCsv(
      { since: from, until: to, direction: 'in' },
      `collections_${from}.csv`,
      onProgress,
    );
    if (error) return `Could not export: ${error.message}`;
    showToast('Export ready — check your downloads.', 'success');
    return null;
  };

  const exportLedger = async (
    { from, to, show }: LedgerExport,
    onProgress: (rows: number) => void,
  ) => {
    const error = await downloadLedgerCsv(
      { since: from, until: to, direction: show === 'all' ? null : show },
      `ledger_${from}_to_${to}.csv`,
      onProgress,
    );
    if (error) return `Could not export: ${error.message}`;
    showToast('Export ready — check your downloads.', 'success');
    return null;
  };

  const { rows: invoiceRows, ...invoiceRest } = invoices;
  const invoiceProps = { ...invoiceRest, invoices: invoiceRows };
  const canCreate = can('finance', 'write');
  const searchProps = { search, onSearchChange: setSearch };

  return (
    <div className="flex flex-col gap-4 p-4 md:p-6">
      {wide ? (
        <>
          <PageHeader
            title="Finance"
            subtitle="Collections, invoices and the clinic ledger"
            onRefresh={reloadPage}
            refreshing={refreshing || invoices.refreshing || ledger.refreshing}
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
              error={errors.collection ?? null}
              onRetry={retryLists}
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
              {...invoiceProps}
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
              {...ledger}
              totals={ledger.figures}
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
              error={errors.drawer ?? null}
              onRetry={retryLists}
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
              error={errors.vendors ?? null}
              onRetry={retryLists}
              {...searchProps}
              onChanged={reloadPage}
            />
          )}
        </>
      ) : (
        <CompactInvoiceList
          {...invoiceProps}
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
          drawer={lists.drawer}
          drawerError={errors.drawer ?? null}
          onDrawerRetry={retryLists}
          version={version}
          onPeriodChange={(period) => setDrillDown({ ...drillDown, period })}
          onClose={() => setDrillDown(null)}
        />
      )}
      <FinanceExportDialog
        open={exportMode === 'collections'}
        mode="collections"
        onClose={() => setExportMode(null)}
        onExport={exportCollections}
      />
      <FinanceExportDialog
        open={exportMode === 'ledger'}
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
