import { Bell, Plus } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { downloadTextFile } from '../foundation/csv/csvText';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { PageHeader } from '../foundation/ui/PageHeader';
import { formatDay, formatInstantDay, formatInstantDayMonth } from './displayDates';
import { inventoryCsv, inventoryCsvFileName } from './inventory/inventoryCsv';
import { deleteItem, loadInventory, type InventoryLists } from './inventory/inventoryData';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import {
  counted,
  filterItems,
  GENERAL_ITEM_CATEGORIES,
  MOVEMENT_LABELS,
  recentMovementCount,
  stockText,
  type InventoryItem,
  type ItemKind,
} from './inventory/inventoryModel';
import { ItemFormDialog } from './inventory/ItemFormDialog';
import { RecordMovementDialog } from './inventory/RecordMovementDialog';
import { StockAlertsDrawer } from './inventory/StockAlertsDrawer';
import { MOVEMENT_WINDOW_DAYS, needsAttention, stockStatus } from './inventory/stockStatus';
import {
  CARD,
  CELL,
  EmptyState,
  FIELD,
  INPUT,
  MoreMenu,
  Pill,
  PRIMARY_BUTTON,
  SECONDARY_BUTTON,
  StatCard,
  TABLE_HEAD,
  Tabs,
} from './OperationsUi';

type Tab = ItemKind | 'activity';
const TABS = [
  { key: 'general', label: 'General Stock' },
  { key: 'medication', label: 'Medications' },
  { key: 'activity', label: 'Activity' },
] as const;
const STATUS_FILTERS = ['All', 'OK', 'Low stock', 'Expiring soon', 'Expired'];

type Dialog =
  { kind: 'item'; itemKind: ItemKind; editing: InventoryItem | null } | { kind: 'movement' } | null;

const EMPTY_LISTS: InventoryLists = { items: [], movements: [], vendors: [] };

export function InventoryPage() {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const confirm = useConfirm();
  const { can } = usePermissions();
  // Without a right its controls are not offered: the lists stay readable.
  const mayAdd = can('inventory', 'write');
  const mayEdit = can('inventory', 'edit');
  const mayDelete = can('inventory', 'delete');
  const inventory = useRead(loadInventory, []);
  const lists = readData(inventory) ?? EMPTY_LISTS;
  const [tab, setTab] = useState<Tab>('general');
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState('All');
  const [status, setStatus] = useState('All');
  const [dialog, setDialog] = useState<Dialog>(null);
  const [alertsOpen, setAlertsOpen] = useState(false);

  const load = inventory.retry;

  const changeTab = (next: Tab) => {
    setTab(next);
    setSearch('');
    setCategory('All');
    setStatus('All');
  };

  const kind: ItemKind = tab === 'medication' ? 'medication' : 'general';
  const tabItems = useMemo(
    () => lists.items.filter((item) => (kind === 'medication') === (item.kind === 'medication')),
    [lists.items, kind],
  );
  const shown = useMemo(
    () =>
      filterItems(tabItems, { search, category: kind === 'general' ? category : 'All', status }),
    [tabItems, search, category, status, kind],
  );
  const vendorNames = useMemo(
    () => new Map(lists.vendors.map((vendor) => [vendor.id, vendor.name])),
    [lists.vendors],
  );
  const attention = tabItems.filter((item) => needsAttention(item)).length;
  const anyAttention = lists.items.some((item) => needsAttention(item));
  const movementCount = recentMovementCount(
    lists.movements,
    new Set(tabItems.map((item) => item.id)),
    MOVEMENT_WINDOW_DAYS,
  );

  const remove = async (item: InventoryItem) => {
    if (!(await confirm(`Delete "${item.name}"?`, { confirmLabel: 'Delete' }))) return;
    await deleteItem(item);
    load();
  };

  const exportCsv = () =>
    downloadTextFile(
      inventoryCsvFileName(kind),
      inventoryCsv(lists.items, kind),
      'text/csv;charset=utf-8',
    );

  const saved = () => {
    setDialog(null);
    load();
  };

  return (
    <div>
      <PageHeader
        title="Inventory"
        subtitle="Stock, medications and expiry, in one place"
        onRefresh={load}
        refreshing={inventory.status === 'loading'}
        right={
          <button
            type="button"
            title="Stock alerts"
            aria-label="Stock alerts"
            onClick={() => setAlertsOpen(true)}
            disabled={inventory.status !== 'data'}
            className="relative rounded-lg border border-gray-200 bg-white p-2 text-gray-600 hover:bg-gray-50 dark:border-slate-700 dark:bg-slate-900"
          >
            <Bell aria-hidden="true" className="h-4 w-4" />
            {anyAttention && (
              <span
                data-testid="alert-dot"
                className="absolute top-1 right-1 h-2 w-2 rounded-full bg-red-500"
              />
            )}
          </button>
        }
      />
      <Tabs tabs={TABS} current={tab} onChange={changeTab} />
      <ReadView read={inventory} what="the inventory">
        {() =>
          tab === 'activity' ? (
            <ActivityLog
              lists={lists}
              onRecord={mayEdit ? () => setDialog({ kind: 'movement' }) : null}
            />
          ) : (
            <>
              <div className="mb-4 grid gap-3 sm:grid-cols-3">
                <StatCard
                  title="Items tracked"
                  value={tabItems.length}
                  caption={
                    tabItems.length
                      ? `${counted(tabItems.length, 'item')} on file.`
                      : 'Nothing is being tracked yet.'
                  }
                />
                <StatCard
                  title="Needs attention"
                  value={attention}
                  caption={
                    attention
                      ? `${counted(attention, 'item')} low or expiring.`
                      : 'Nothing needs attention right now.'
                  }
                />
                <StatCard
                  title="Movement"
                  value={movementCount}
                  caption={
                    movementCount
                      ? `${counted(movementCount, 'change')} in the last ${MOVEMENT_WINDOW_DAYS} days.`
                      : `No stock has moved in the last ${MOVEMENT_WINDOW_DAYS} days.`
                  }
                />
              </div>
              <div className="mb-4 flex flex-wrap items-center gap-2">
                <input
                  aria-label="Search"
                  value={search}
                  onChange={(event) => setSearch(event.target.value)}
                  placeholder={kind === 'medication' ? 'Search medications...' : 'Search stock...'}
                  className={`${INPUT} sm:w-64`}
                />
                {kind === 'general' && (
                  <select
                    aria-label="Category filter"
                    value={category}
                    onChange={(event) => setCategory(event.target.value)}
                    className={FIELD}
                  >
                    <option value="All">Category: All</option>
                    {GENERAL_ITEM_CATEGORIES.map((c) => (
                      <option key={c} value={c}>
                        {c}
                      </option>
                    ))}
                  </select>
                )}
                <select
                  aria-label="Status filter"
                  value={status}
                  onChange={(event) => setStatus(event.target.value)}
                  className={FIELD}
                >
                  {STATUS_FILTERS.map((s) => (
                    <option key={s} value={s}>
                      {s === 'All' ? 'Status: All' : s}
                    </option>
                  ))}
                </select>
                {attention ? (
                  <Pill tone="amber">Needs attention</Pill>
                ) : (
                  <Pill tone="green">Healthy</Pill>
                )}
                <div className="ml-auto flex gap-2">
                  <MoreMenu items={[{ label: 'Export CSV', onSelect: exportCsv }]} />
                  {mayAdd && (
                    <button
                      type="button"
                      onClick={() => setDialog({ kind: 'item', itemKind: kind, editing: null })}
                      className={PRIMARY_BUTTON}
                    >
                      <Plus aria-hidden="true" className="h-4 w-4" />
                      {kind === 'medication' ? 'Add medication' : 'Add stock item'}
                    </button>
                  )}
                </div>
              </div>
              <div className={`${CARD} overflow-x-auto`}>
                {shown.length === 0 ? (
                  <EmptyState
                    title={
                      tabItems.length
                        ? 'Nothing matches your search'
                        : kind === 'medication'
                          ? 'No medications yet'
                          : 'No stock items yet'
                    }
                    line={
                      kind === 'medication'
                        ? 'Add medicines to start tracking stock and expiry.'
                        : 'Add items to start tracking stock levels and expiry.'
                    }
                  />
                ) : (
                  <table className="w-full text-left text-sm">
                    <thead className={TABLE_HEAD}>
                      <tr>
                        {[
                          kind === 'medication' ? 'Medicine' : 'Item',
                          kind === 'medication' ? 'Strength / Form' : 'Category',
                          'Current Stock',
                          'Expiry',
                          'Status',
                          'Updated',
                          ...(mayEdit || mayDelete ? ['Actions'] : []),
                        ].map((h) => (
                          <th key={h} className="px-4 py-3 font-semibold">
                            {h}
                          </th>
                        ))}
                      </tr>
                    </thead>
                    <tbody>
                      {shown.map((item) => {
                        const itemStatus = stockStatus(item);
                        const under = [
                          item.generic_name,
                          item.vendor_id ? vendorNames.get(item.vendor_id) : null,
                        ]
                          .filter(Boolean)
                          .join(' · ');
                        const strengthForm = [item.strength, item.form].filter(Boolean).join(' · ');
                        return (
                          <tr
                            key={item.id}
                            className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                          >
                            <td className={CELL}>
                              <p className="font-semibold text-ink dark:text-white">{item.name}</p>
                              {under && <p className="text-xs text-ink-muted">{under}</p>}
                            </td>
                            <td className={CELL}>
                              {kind === 'medication' ? strengthForm || '—' : item.category || '—'}
                            </td>
                            <td className={CELL}>{stockText(item)}</td>
                            <td className={CELL}>
                              {item.expiry_date ? formatDay(item.expiry_date) : '—'}
                            </td>
                            <td className={CELL}>
                              <Pill tone={itemStatus.colour}>{itemStatus.label}</Pill>
                            </td>
                            <td className={CELL}>
                              {formatInstantDayMonth(item.updated_at ?? item.created_at)}
                            </td>
                            {(mayEdit || mayDelete) && (
                              <td className={CELL}>
                                <div className="flex gap-2">
                                  {mayEdit && (
                                    <button
                                      type="button"
                                      onClick={() =>
                                        setDialog({
                                          kind: 'item',
                                          itemKind:
                                            item.kind === 'medication' ? 'medication' : 'general',
                                          editing: item,
                                        })
                                      }
                                      className="text-sm font-medium text-brand-700 hover:underline"
                                    >
                                      Edit
                                    </button>
                                  )}
                                  {mayDelete && (
                                    <button
                                      type="button"
                                      onClick={() => void remove(item)}
                                      className="text-sm font-medium text-red-600 hover:underline"
                                    >
                                      Delete
                                    </button>
                                  )}
                                </div>
                              </td>
                            )}
                          </tr>
                        );
                      })}
                    </tbody>
                  </table>
                )}
              </div>
            </>
          )
        }
      </ReadView>
      {dialog?.kind === 'item' && (
        <ItemFormDialog
          kind={dialog.itemKind}
          editing={dialog.editing}
          clinicId={clinicId}
          vendors={lists.vendors}
          onClose={() => setDialog(null)}
          onSaved={saved}
        />
      )}
      {dialog?.kind === 'movement' && (
        <RecordMovementDialog
          items={lists.items}
          rootClinicId={rootClinicId}
          onClose={() => setDialog(null)}
          onSaved={saved}
        />
      )}
      {alertsOpen && <StockAlertsDrawer items={lists.items} onClose={() => setAlertsOpen(false)} />}
    </div>
  );
}

function ActivityLog({
  lists,
  onRecord,
}: {
  lists: InventoryLists;
  /** Null without the right to change stock. */
  onRecord: (() => void) | null;
}) {
  return (
    <div className={CARD}>
      <div className="flex flex-wrap items-center justify-between gap-3 border-b border-gray-100 px-4 py-4 dark:border-slate-800">
        <div>
          <h2 className="font-semibold text-ink dark:text-white">Activity log</h2>
          <p className="text-sm text-ink-muted">
            Everything that happens to inventory: added, restocked, used, deducted, removed
          </p>
        </div>
        {onRecord && (
          <button type="button" onClick={onRecord} className={SECONDARY_BUTTON}>
            Record movement
          </button>
        )}
      </div>
      {lists.movements.length === 0 ? (
        <EmptyState
          title="No activity yet"
          line="Adding, restocking or using inventory shows here."
        />
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-sm">
            <thead className={TABLE_HEAD}>
              <tr>
                {['When', 'Item', 'Event', 'Change', 'For', 'Note'].map((h) => (
                  <th key={h} className="px-4 py-3 font-semibold">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {lists.movements.map((m) => {
                const delta = Number(m.quantity_delta);
                return (
                  <tr
                    key={m.id}
                    className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                  >
                    <td className={CELL}>
                      <p>{formatInstantDay(m.created_at)}</p>
                      <p className="text-xs text-ink-muted">
                        {new Date(m.created_at).toLocaleTimeString([], {
                          hour: '2-digit',
                          minute: '2-digit',
                        })}
                      </p>
                    </td>
                    <td className={CELL}>{m.item_name}</td>
                    <td className={CELL}>{MOVEMENT_LABELS[m.change_type] ?? ''}</td>
                    <td
                      className={`${CELL} font-semibold ${delta > 0 ? 'text-green-600' : delta < 0 ? 'text-red-600' : 'text-gray-500'}`}
                    >
                      {delta > 0 ? `+${delta}` : delta}
                    </td>
                    <td className={CELL}>{m.patient_name || '—'}</td>
                    <td className={CELL}>{m.note || '—'}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
