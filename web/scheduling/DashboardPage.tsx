import {
  CalendarDays,
  CalendarPlus,
  FileText,
  FlaskConical,
  IndianRupee,
  Receipt,
  Settings,
  TrendingUp,
  UserPlus,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useAuth } from '../foundation/auth/AuthProvider';
import { backendClient } from '../foundation/backend/backendClient';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { MasterPasswordLockScreen } from '../foundation/security/MasterPasswordLockScreen';
import { SectionLoader } from '../foundation/ui/Spinner';
import { MasterPasswordSetupDialog } from '../foundation/security/MasterPasswordSetupDialog';
import { hasMasterPassword } from '../foundation/security/masterPassword';
import type { PageKey } from '../foundation/shell/appPaths';
import { PAGE_MODULES } from '../foundation/shell/pageModules';
import type { DashboardPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';
import { useToast } from '../foundation/ui/ToastProvider';
import { DrillDownSheet } from './dashboard/DrillDownSheet';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { cardFigures, type SheetKind, type SheetSelection } from './dashboard/dashboardFigures';
import { formatLongDay, formatRupeesWhole, greetingFor } from './dashboard/dashboardFormat';
import { DASHBOARD_PERIODS, type DashboardPeriod, type Row } from './dashboard/dashboardPeriods';
import { toLocalDateKey } from './slotEngine';
import { TodaySchedule } from './dashboard/TodaySchedule';
import { CASE_PAPER_ROLES, reminderUrl, todaysAppointments } from './dashboard/todaySchedule';
import { useDashboardData } from './dashboard/useDashboardData';
import { useSheetData } from './dashboard/useSheetData';
import { useMasterPasswordGate } from './dashboard/useMasterPasswordGate';
import { useSmallScreen } from './dashboard/useSmallScreen';
import {
  claimSetupAutoOpen,
  markSetupAutoOpened,
  setupAutoOpenUnused,
} from './setup/setupAutoOpen';
import { SetupChecklistDialog } from './setup/SetupChecklistDialog';
import { useSetupChecklist } from './setup/useSetupChecklist';

const CLOCK_TICK_MS = 60_000;

const QUICK_ACCESS: readonly { page: PageKey; label: string; icon: LucideIcon }[] = [
  { page: 'lab', label: 'Lab', icon: FlaskConical },
  { page: 'reports', label: 'Reports', icon: TrendingUp },
  { page: 'paperwork', label: 'Paperwork', icon: FileText },
  { page: 'settings', label: 'Control Center', icon: Settings },
];

const QUICK_CREATE: readonly {
  page: 'patients' | 'appointments' | 'finance';
  label: string;
  icon: LucideIcon;
}[] = [
  { page: 'patients', label: 'Add Patient', icon: UserPlus },
  { page: 'appointments', label: 'New Appointment', icon: CalendarPlus },
  { page: 'finance', label: 'Create Invoice', icon: Receipt },
];

const STAT_CARDS: readonly { kind: SheetKind; label: string; icon: LucideIcon }[] = [
  { kind: 'patients', label: 'Total Patients', icon: Users },
  { kind: 'appointments', label: 'Appointments', icon: CalendarDays },
  { kind: 'outstanding', label: 'Outstanding', icon: Wallet },
  { kind: 'revenue', label: 'Revenue', icon: IndianRupee },
];

interface OpenSheet extends SheetSelection {
  kind: SheetKind;
}

/** The home page: the day's figures and schedule, behind the master-password gate. */
export function DashboardPage({
  onNavigate,
  onQuickCreate,
  onStartVisit,
  onViewProfile,
}: DashboardPageProps) {
  const { clinicId, rootClinicId } = useCurrentClinic();
  const { role } = useAuth();
  const { can } = usePermissions();
  const { showToast } = useToast();
  const small = useSmallScreen();
  const gate = useMasterPasswordGate();
  const [period, setPeriod] = useState<DashboardPeriod>('allTime');
  const [now, setNow] = useState(() => new Date());
  const [sheet, setSheet] = useState<OpenSheet | null>(null);
  const data = useDashboardData(clinicId, rootClinicId, toLocalDateKey(now), gate.mayRead);
  const sheetData = useSheetData(
    sheet?.kind ?? null,
    sheet ?? { period: 'allTime', bar: null },
    now,
    data.version,
  );
  const [checklistOpen, setChecklistOpen] = useState(false);
  // Read only while it is open or may still open by itself: nothing else here draws it.
  const checklist = useSetupChecklist(checklistOpen || setupAutoOpenUnused());

  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), CLOCK_TICK_MS);
    return () => clearInterval(timer);
  }, []);

  const guarded = hasMasterPassword(gate.row);
  const checklistReady = !checklist.loading && !checklist.failed && checklist.items.length > 0;
  useEffect(() => {
    if (!checklistReady || !guarded) return;
    if (claimSetupAutoOpen(checklist.percent)) setChecklistOpen(true);
  }, [checklistReady, guarded, checklist.percent]);

  const mayOpen = (page: PageKey) => {
    const module = PAGE_MODULES[page];
    return module === null || can(module, 'read');
  };
  const mayCreate = (page: PageKey) => {
    const module = PAGE_MODULES[page];
    return mayOpen(page) && (module === null || can(module, 'write'));
  };

  const remind = (row: Row) => {
    const url = reminderUrl(row);
    if (!url) {
      showToast('No phone number on file for this patient.', 'error');
      return;
    }
    window.open(url, '_blank', 'noopener,noreferrer');
  };

  const checkIn = async (row: Row) => {
    const checkedInAt = new Date().toISOString();
    const { error } = await backendClient
      .from('appointments')
      .update({ checked_in_at: checkedInAt })
      .eq('id', String(row.id));
    if (error) {
      showToast(`Could not check in: ${error.message}`, 'error');
      return;
    }
    data.patchAppointment(row.id, { checked_in_at: checkedInAt });
    showToast('Patient checked in.');
  };

  const passwordSet = () => {
    gate.passwordSet();
    markSetupAutoOpened();
    checklist.refresh();
    setChecklistOpen(true);
  };

  // Every period's figures came with the load: a switch of period reads nothing.
  const figures = data.cards ? cardFigures(data.cards, period) : null;
  const cardValue = (kind: SheetKind) => {
    if (data.loading || !figures) return '—';
    if (kind === 'patients') return String(figures.patients);
    if (kind === 'appointments') return String(figures.appointments);
    return formatRupeesWhole(kind === 'outstanding' ? figures.outstanding : figures.revenue);
  };

  const greeting = `${greetingFor(now.getHours())}, ${data.greetingName} 👋`;
  const today = useMemo(() => todaysAppointments(data.schedule, now), [data.schedule, now]);
  const schedule = (
    <TodaySchedule
      rows={today}
      loading={data.loading}
      error={data.scheduleError}
      onRetry={data.reload}
      small={small}
      canStartVisit={role !== null && CASE_PAPER_ROLES.includes(role)}
      onViewProfile={mayOpen('patients') ? onViewProfile : null}
      onStartVisit={mayOpen('patients') ? onStartVisit : null}
      onViewAll={mayOpen('appointments') ? () => onNavigate('appointments') : null}
      onBook={mayCreate('appointments') ? () => onQuickCreate('appointments') : null}
      onRemind={remind}
      onCheckIn={checkIn}
    />
  );

  // Behind the lock the figures are neither read nor drawn, not even dimmed.
  const body = !gate.unlocked ? (
    gate.failed !== null ? (
      <ReadFailed className="mx-auto mt-16 max-w-md p-6" onRetry={gate.retry}>
        <p>Could not check the clinic&apos;s master password: {gate.failed}</p>
      </ReadFailed>
    ) : (
      !gate.loaded && <SectionLoader />
    )
  ) : small ? (
    <>
      <PageHeader title={greeting} subtitle="Here's what's happening today." />
      <section>
        <h2 className="mb-3 text-base font-semibold text-gray-900">Quick Access</h2>
        <div className="grid grid-cols-2 gap-3">
          {QUICK_ACCESS.filter(({ page }) => mayOpen(page)).map(({ page, label, icon: Icon }) => (
            <button
              key={page}
              type="button"
              onClick={() => onNavigate(page)}
              className="flex flex-col items-center gap-2 rounded-2xl border border-gray-200 bg-white p-4 text-sm font-medium text-gray-800"
            >
              <Icon aria-hidden="true" className="h-6 w-6 text-brand-700" />
              {label}
            </button>
          ))}
        </div>
      </section>
      {schedule}
    </>
  ) : (
    <>
      <PageHeader
        title={greeting}
        subtitle={`${formatLongDay(now)} · Here's how your clinic is doing`}
        onRefresh={data.reload}
        refreshing={data.loading}
        right={
          <select
            aria-label="Period"
            value={period}
            onChange={(event) => setPeriod(event.target.value as DashboardPeriod)}
            className="rounded-lg border border-gray-200 bg-white px-3 py-2 text-sm text-gray-800"
          >
            {DASHBOARD_PERIODS.map(({ key, label }) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        }
      />
      <div className="-mt-3 flex flex-wrap gap-2">
        {QUICK_CREATE.filter(({ page }) => mayCreate(page)).map(({ page, label, icon: Icon }) => (
          <button
            key={page}
            type="button"
            onClick={() => onQuickCreate(page)}
            className="flex items-center gap-2 rounded-lg bg-brand-900 px-4 py-2 text-sm font-semibold text-white hover:bg-brand-800"
          >
            <Icon aria-hidden="true" className="h-4 w-4" />
            {label}
          </button>
        ))}
      </div>
      <div className="grid grid-cols-2 gap-4 xl:grid-cols-4">
        {STAT_CARDS.map(({ kind, label, icon: Icon }) => (
          <button
            key={kind}
            type="button"
            onClick={() => setSheet({ kind, period: 'allTime', bar: null })}
            className="flex items-center gap-4 rounded-2xl border border-gray-200 bg-white p-5 text-left hover:border-brand-300"
          >
            <span className="flex h-11 w-11 items-center justify-center rounded-xl bg-brand-50 text-brand-700">
              <Icon aria-hidden="true" className="h-5 w-5" />
            </span>
            <span>
              <span className="block text-sm text-gray-500">{label}</span>
              <span className="block text-xl font-bold text-gray-900">{cardValue(kind)}</span>
            </span>
          </button>
        ))}
      </div>
      {!data.loading && data.cardsError && (
        <ReadFailed
          className="-mt-3"
          message={`The figures could not be read: ${data.cardsError}`}
          onRetry={data.reload}
        />
      )}
      {schedule}
    </>
  );

  return (
    <div className="flex flex-col gap-6">
      {body}

      {sheet && (
        <DrillDownSheet
          kind={sheet.kind}
          view={sheetData.view}
          error={sheetData.error}
          onRetry={sheetData.retry}
          more={sheetData.more}
          onMore={sheetData.loadMore}
          selection={sheet}
          onSelection={(selection) => setSheet({ ...sheet, ...selection })}
          onClose={() => setSheet(null)}
          onOpenPage={
            mayOpen(
              sheet.kind === 'revenue' || sheet.kind === 'outstanding' ? 'finance' : sheet.kind,
            )
              ? (page) => onNavigate(page)
              : null
          }
        />
      )}

      <SetupChecklistDialog
        open={checklistOpen}
        items={checklist.items}
        doneCount={checklist.doneCount}
        total={checklist.total}
        percent={checklist.percent}
        loading={checklist.loading}
        failed={checklist.failed}
        onClose={() => setChecklistOpen(false)}
        onRecheck={checklist.refresh}
        onSelectItem={(item) => {
          setChecklistOpen(false);
          onNavigate('settings', item.target.section);
        }}
      />
      {gate.loaded && (
        <>
          {/* Only a clinic without a master password is offered the set-up, and only then is
              the code widget it needs fetched. */}
          {gate.row && !guarded && (
            <MasterPasswordSetupDialog
              open={gate.setupOpen}
              securityRow={gate.row}
              onClose={gate.closeSetup}
              onPasswordSet={passwordSet}
            />
          )}
          <MasterPasswordLockScreen
            open={gate.lockOpen}
            securityRow={gate.row}
            onUnlock={gate.unlock}
          />
        </>
      )}
    </div>
  );
}
