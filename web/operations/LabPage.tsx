import { Plus, Trash2 } from 'lucide-react';
import { useMemo, useState, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { downloadTextFile } from '../foundation/csv/csvText';
import { readData, useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { Modal } from '../foundation/ui/Modal';
import { PageHeader } from '../foundation/ui/PageHeader';
import { Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import {
  addLabPartner,
  changeLabStatus,
  createLabOrder,
  loadLab,
  type OrderForm,
} from './lab/labData';
import {
  filterOrders,
  filterPartners,
  LAB_ORDER_STATUSES,
  labFigures,
  numericDate,
  ordersCsv,
  partnersCsv,
  proposedDueDate,
  rupees,
  statusLabel,
  statusTone,
  type LabOrder,
  type LabPartner,
} from './lab/labModel';
import {
  CARD,
  CELL,
  EmptyState,
  FIELD,
  INPUT,
  MoreMenu,
  PRIMARY_BUTTON,
  SECONDARY_BUTTON,
  StatCard,
  TABLE_HEAD,
  TONES,
  Tabs,
} from './OperationsUi';
import { PatientPicker } from './PatientPicker';
import type { PatientMatch } from './patientSearch';

type Tab = 'orders' | 'partners';
const TABS = [
  { key: 'orders', label: 'Clinical Orders' },
  { key: 'partners', label: 'Technical Partners' },
] as const;

const emptyOrder = (): OrderForm => ({
  lab_name: '',
  work_type: '',
  teeth_nos: '',
  shade: '',
  due_date: proposedDueDate(),
  cost: '',
  notes: '',
  status: 'sent',
});
const EMPTY_PARTNER = { name: '', contact: '', email: '', address: '' };
const NO_ORDERS: LabOrder[] = [];
const NO_PARTNERS: LabPartner[] = [];
const STATUS_BADGE = 'rounded-full px-2.5 py-1 text-xs font-semibold';

export function LabPage() {
  const { clinicId, rootClinicId, loading: clinicLoading } = useCurrentClinic();
  const confirm = useConfirm();
  const { showToast } = useToast();
  const { can } = usePermissions();
  const mayCreate = can('lab', 'write');
  const mayChangeStatus = can('lab', 'edit');
  const mayDeletePartner = can('lab', 'delete');
  const [tab, setTab] = useState<Tab>('orders');
  const lab = useRead(() => (clinicLoading ? null : loadLab(clinicId)), [clinicLoading, clinicId]);
  const orders = readData(lab)?.orders ?? NO_ORDERS;
  const partners = readData(lab)?.partners ?? NO_PARTNERS;
  const [search, setSearch] = useState('');
  const [statusFilter, setStatusFilter] = useState('All');
  const [orderOpen, setOrderOpen] = useState(false);
  const [partnerOpen, setPartnerOpen] = useState(false);
  const [patient, setPatient] = useState<PatientMatch | null>(null);
  const [order, setOrder] = useState<OrderForm>(emptyOrder);
  const [partner, setPartner] = useState(EMPTY_PARTNER);
  const [busy, setBusy] = useState(false);

  const load = lab.retry;

  const figures = useMemo(() => labFigures(orders), [orders]);
  const shownOrders = filterOrders(orders, search, statusFilter);
  const shownPartners = filterPartners(partners, search);

  const openOrder = () => {
    setOrder(emptyOrder());
    setPatient(null);
    setOrderOpen(true);
  };

  const submitOrder = async (event: FormEvent) => {
    event.preventDefault();
    if (!patient) {
      showToast('Please select a patient.', 'error');
      return;
    }
    if (!order.lab_name) {
      showToast('Please select a lab vendor.', 'error');
      return;
    }
    setBusy(true);
    const outcome = await createLabOrder(clinicId, rootClinicId, patient, order);
    setBusy(false);
    if (outcome.error) {
      showToast(`Could not create order: ${outcome.error.message}`, 'error');
      return;
    }
    if (outcome.bookingFailure) showToast(outcome.bookingFailure, 'error');
    else showToast('Lab order created successfully.');
    setOrderOpen(false);
    setOrder(emptyOrder());
    setPatient(null);
    load();
  };

  const changeStatus = async (target: LabOrder, status: string) => {
    const error = await changeLabStatus(target, status);
    if (error) {
      showToast(`Could not update status: ${error.message}`, 'error');
      return;
    }
    showToast('Status updated successfully');
    load();
  };

  const submitPartner = async (event: FormEvent) => {
    event.preventDefault();
    if (!partner.name.trim()) {
      showToast('Laboratory Name is required.', 'error');
      return;
    }
    const contact = partner.contact.replace(/\D/g, '');
    if (contact && contact.length !== 10) {
      showToast('Contact number must be exactly 10 digits.', 'error');
      return;
    }
    setBusy(true);
    const error = await addLabPartner(clinicId, { ...partner, contact });
    setBusy(false);
    if (error) {
      showToast(`Could not add partner: ${error.message}`, 'error');
      return;
    }
    showToast('Lab partner added successfully.');
    setPartnerOpen(false);
    setPartner(EMPTY_PARTNER);
    load();
  };

  const deletePartner = async (target: LabPartner) => {
    if (
      !(await confirm('Are you sure you want to delete this lab partner?', {
        confirmLabel: 'Delete',
      }))
    )
      return;
    const { error } = await backendClient.from('lab_partners').delete().eq('id', target.id);
    if (error) {
      showToast(`Could not delete partner: ${error.message}`, 'error');
      return;
    }
    showToast('Lab partner deleted.');
    load();
  };

  const exportCsv = () =>
    tab === 'orders'
      ? downloadTextFile('lab-orders.csv', ordersCsv(shownOrders), 'text/csv;charset=utf-8;')
      : downloadTextFile('lab-partners.csv', partnersCsv(shownPartners), 'text/csv;charset=utf-8;');

  const setField = (key: keyof OrderForm, value: string) =>
    setOrder((o) => ({ ...o, [key]: value }));

  return (
    <div>
      <PageHeader
        title="Lab"
        subtitle="Clinical orders and technical partners"
        onRefresh={load}
        refreshing={lab.status === 'loading'}
      />
      <div className="flex flex-wrap items-start justify-between gap-3">
        <Tabs<Tab> tabs={TABS} current={tab} onChange={setTab} />
        {mayCreate &&
          lab.status === 'data' &&
          (tab === 'orders' ? (
            <button type="button" onClick={openOrder} className={PRIMARY_BUTTON}>
              <Plus aria-hidden="true" className="h-4 w-4" />
              Create Order
            </button>
          ) : (
            <button type="button" onClick={() => setPartnerOpen(true)} className={PRIMARY_BUTTON}>
              <Plus aria-hidden="true" className="h-4 w-4" />
              Add Lab Partner
            </button>
          ))}
      </div>
      <ReadView read={lab} what={tab === 'orders' ? 'the lab orders' : 'the lab partners'}>
        {() => (
          <>
            {tab === 'orders' && (
              <div className="mb-4 grid gap-3 sm:grid-cols-3">
                <StatCard
                  title="Open cases"
                  value={figures.open}
                  caption={
                    figures.open
                      ? `${figures.open} ${figures.open === 1 ? 'case' : 'cases'} currently out with the lab.`
                      : 'Nothing is out with the lab right now.'
                  }
                />
                <StatCard
                  title="Turnaround"
                  value={
                    figures.turnaroundDays === null ? '—' : `${figures.turnaroundDays.toFixed(1)}d`
                  }
                  caption={
                    figures.turnaroundDays === null
                      ? 'No case has come back yet, so there is nothing to measure.'
                      : 'Average days from sending a case to it coming back.'
                  }
                />
                <StatCard
                  title="Lab spend"
                  value={rupees(figures.spend)}
                  caption={
                    figures.spend
                      ? 'Cost of cases currently out with the lab.'
                      : 'Every case has been charged on to a patient.'
                  }
                />
              </div>
            )}
            <div className="mb-4 flex flex-wrap items-center gap-2">
              <input
                aria-label="Search"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
                placeholder={tab === 'orders' ? 'Search orders...' : 'Search lab partners...'}
                className={`${INPUT} sm:w-64`}
              />
              <MoreMenu items={[{ label: 'Export CSV', onSelect: exportCsv }]} />
              {tab === 'orders' && (
                <select
                  aria-label="Status filter"
                  value={statusFilter}
                  onChange={(e) => setStatusFilter(e.target.value)}
                  className={FIELD}
                >
                  <option value="All">Status: All</option>
                  {LAB_ORDER_STATUSES.map((s) => (
                    <option key={s.value} value={s.value}>
                      {s.label}
                    </option>
                  ))}
                </select>
              )}
            </div>
            <div className={`${CARD} overflow-x-auto`}>
              {tab === 'orders' ? (
                shownOrders.length === 0 ? (
                  <EmptyState
                    title="No lab work yet"
                    line="Send a crown, denture or aligner to your lab from a patient's case paper and it appears here, with its due date."
                  />
                ) : (
                  <table className="w-full text-left text-sm">
                    <thead className={TABLE_HEAD}>
                      <tr>
                        {[
                          'Order Details',
                          'Patient',
                          'Lab Partner',
                          'Due Date',
                          'Cost',
                          'Status',
                        ].map((h) => (
                          <th key={h} className="px-4 py-3 font-semibold">
                            {h}
                          </th>
                        ))}
                      </tr>
                    </thead>
                    <tbody>
                      {shownOrders.map((o) => (
                        <tr
                          key={o.id}
                          className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                        >
                          <td className={CELL}>
                            <p className="font-semibold text-ink dark:text-white">{o.work_type}</p>
                            <p className="text-xs text-ink-muted">
                              {[
                                o.teeth_nos && `Tooth #${o.teeth_nos}`,
                                o.shade && `Shade: ${o.shade}`,
                              ]
                                .filter(Boolean)
                                .join(' · ')}
                            </p>
                          </td>
                          <td className={CELL}>
                            <p className="font-medium text-ink dark:text-white">{o.patient_name}</p>
                            <p className="text-xs text-ink-muted">
                              {o.patient_phone ? `Phone: ${o.patient_phone}` : '—'}
                            </p>
                          </td>
                          <td className={CELL}>{o.lab_name}</td>
                          <td className={CELL}>{numericDate(o.due_date)}</td>
                          <td className={CELL}>{rupees(o.cost)}</td>
                          <td className={CELL}>
                            {mayChangeStatus ? (
                              <select
                                aria-label="Order status"
                                value={o.status}
                                onChange={(event) => void changeStatus(o, event.target.value)}
                                className={`${STATUS_BADGE} border-0 ${TONES[statusTone(o.status)]}`}
                              >
                                {LAB_ORDER_STATUSES.map((s) => (
                                  <option key={s.value} value={s.value}>
                                    {s.label}
                                  </option>
                                ))}
                              </select>
                            ) : (
                              <span className={`${STATUS_BADGE} ${TONES[statusTone(o.status)]}`}>
                                {statusLabel(o.status)}
                              </span>
                            )}
                          </td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )
              ) : shownPartners.length === 0 ? (
                <EmptyState
                  title="No labs added yet"
                  line="Add the labs you already send work to. Once they are here you can pick one on every order and track what each is holding."
                />
              ) : (
                <table className="w-full text-left text-sm">
                  <thead className={TABLE_HEAD}>
                    <tr>
                      {['Lab Partner', 'Contact', 'Email', 'Address', 'Actions'].map((h) => (
                        <th key={h} className="px-4 py-3 font-semibold">
                          {h}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {shownPartners.map((p) => (
                      <tr
                        key={p.id}
                        className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                      >
                        <td className={`${CELL} font-semibold text-ink dark:text-white`}>
                          {p.name}
                        </td>
                        <td className={CELL}>{p.contact || '—'}</td>
                        <td className={CELL}>{p.email || '—'}</td>
                        <td className={CELL}>{p.address || '—'}</td>
                        <td className={CELL}>
                          {mayDeletePartner && (
                            <button
                              type="button"
                              title="Delete Partner"
                              aria-label="Delete Partner"
                              onClick={() => void deletePartner(p)}
                              className="rounded-lg p-1.5 text-red-500 hover:bg-red-50"
                            >
                              <Trash2 aria-hidden="true" className="h-4 w-4" />
                            </button>
                          )}
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
            </div>
          </>
        )}
      </ReadView>
      <Modal open={orderOpen} onClose={() => setOrderOpen(false)} title="New Lab Order">
        <form onSubmit={(event) => void submitOrder(event)} className="flex flex-col gap-3">
          <PatientPicker
            label="Patient"
            placeholder="Search patient by name or phone..."
            rootClinicId={rootClinicId}
            patient={patient}
            onChange={setPatient}
            search={{ minLength: 2, limit: 5, delayMs: 0 }}
          />
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Lab Vendor
            <select
              value={order.lab_name}
              onChange={(e) => setField('lab_name', e.target.value)}
              className={INPUT}
            >
              <option value="">Select a laboratory...</option>
              {partners.map((p) => (
                <option key={p.id} value={p.name}>
                  {p.name}
                </option>
              ))}
            </select>
          </label>
          {partners.length === 0 && (
            <p className="text-sm text-ink-muted">
              No lab vendors found.{' '}
              <button
                type="button"
                onClick={() => {
                  setOrderOpen(false);
                  setTab('partners');
                }}
                className="font-semibold text-brand-700 hover:underline"
              >
                Add one in Technical Partners.
              </button>
            </p>
          )}
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Work Type
            <input
              required
              value={order.work_type}
              onChange={(e) => setField('work_type', e.target.value)}
              placeholder="e.g. Zirconia Crown, Bridge, Denture"
              className={INPUT}
            />
          </label>
          <div className="grid grid-cols-2 gap-3">
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              Tooth No.
              <input
                value={order.teeth_nos}
                onChange={(e) => setField('teeth_nos', e.target.value)}
                placeholder="e.g. 46, 21"
                className={INPUT}
              />
            </label>
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              Shade
              <input
                value={order.shade}
                onChange={(e) => setField('shade', e.target.value)}
                placeholder="e.g. A1, B2"
                className={INPUT}
              />
            </label>
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              Due Date
              <input
                required
                type="date"
                value={order.due_date}
                onChange={(e) => setField('due_date', e.target.value)}
                className={INPUT}
              />
            </label>
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              Lab Cost (₹)
              <input
                type="number"
                step="0.01"
                value={order.cost}
                onChange={(e) => setField('cost', e.target.value)}
                placeholder="e.g. 2500"
                className={INPUT}
              />
            </label>
          </div>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Instructions
            <textarea
              rows={3}
              value={order.notes}
              onChange={(e) => setField('notes', e.target.value)}
              placeholder="Specific details for the lab technician..."
              className={INPUT}
            />
          </label>
          <div>
            <p className="mb-1 text-sm font-medium text-ink">Status</p>
            <div className="flex flex-wrap gap-2">
              {LAB_ORDER_STATUSES.map((s) => (
                <button
                  key={s.value}
                  type="button"
                  aria-pressed={order.status === s.value}
                  onClick={() => setField('status', s.value)}
                  className={`rounded-full px-3 py-1 text-xs font-semibold ${order.status === s.value ? TONES[s.tone] + ' ring-2 ring-brand-300' : 'bg-gray-50 text-ink-muted'}`}
                >
                  {s.label}
                </button>
              ))}
            </div>
          </div>
          <div className="flex justify-end gap-2">
            <button type="button" onClick={() => setOrderOpen(false)} className={SECONDARY_BUTTON}>
              Cancel
            </button>
            <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
              {busy && <Spinner />}
              {busy ? 'Creating...' : 'Create Order'}
            </button>
          </div>
        </form>
      </Modal>
      <Modal open={partnerOpen} onClose={() => setPartnerOpen(false)} title="New Lab Partner">
        <form onSubmit={(event) => void submitPartner(event)} className="flex flex-col gap-3">
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Laboratory Name*
            <input
              required
              value={partner.name}
              onChange={(e) => setPartner({ ...partner, name: e.target.value })}
              placeholder="e.g. Precision Dental Lab"
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Contact Number (10 Digits)
            <input
              inputMode="numeric"
              value={partner.contact}
              onChange={(e) =>
                setPartner({ ...partner, contact: e.target.value.replace(/\D/g, '').slice(0, 10) })
              }
              placeholder="9876543210"
              className={INPUT}
            />
            <span className="text-xs font-normal text-ink-muted">Must be exactly 10 digits.</span>
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Email (Optional)
            <input
              type="email"
              value={partner.email}
              onChange={(e) => setPartner({ ...partner, email: e.target.value })}
              placeholder="lab@example.com"
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Laboratory Address
            <textarea
              rows={3}
              value={partner.address}
              onChange={(e) => setPartner({ ...partner, address: e.target.value })}
              placeholder="Full physical address..."
              className={INPUT}
            />
          </label>
          <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
            {busy && <Spinner />}
            {busy ? 'Adding...' : 'Add Lab Partner'}
          </button>
        </form>
      </Modal>
    </div>
  );
}
