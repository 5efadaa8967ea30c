import { ChevronDown, ChevronRight, Monitor } from 'lucide-react';
import { useEffect, useRef, useState, type ComponentType } from 'react';
import { TemplatesEditorPage } from '../documents/TemplatesEditorPage';
import { SecurityPage } from '../foundation/securityPage/SecurityPage';
import type { SettingsSection } from '../foundation/shell/appPaths';
import type { ControlCenterProps } from '../foundation/shell/pageProps';
import { CouponsOffersPage } from '../operations/CouponsOffersPage';
import { claimSetupAutoOpen } from '../scheduling/setup/setupAutoOpen';
import { SetupChecklistDialog } from '../scheduling/setup/SetupChecklistDialog';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import type { SetupItem } from '../scheduling/setup/setupChecklist';
import { useSetupChecklist } from '../scheduling/setup/useSetupChecklist';
import { ClinicDetailsPage } from './ClinicDetailsPage';
import { isClinicDetailsTab, type ClinicDetailsTab } from './clinicDetailsTabs';
import {
  isStaffTab,
  SIDEBAR_GROUPS,
  type SidebarEntry,
  type StaffTab,
} from './controlCenterSections';
import { isMasterListKey, MASTER_LISTS, type ListColumns } from './masterLists';
import { MasterListEditor } from './MasterListEditor';
import type { MasterListKey } from './masterListTables';
import { IntegrationsPage } from './integrations/IntegrationsPage';
import { MedicationsPage } from './MedicationsPage';
import { NotificationsSettings } from './notifications/NotificationsSettings';
import { SetupRing } from './SetupRing';
import { StaffSection } from './StaffSection';
import { TreatmentsPricingPage } from './TreatmentsPricingPage';
import { useNarrowWindow } from './useNarrowWindow';

/** What a section may use of the Control Center around it. */
export interface SectionProps {
  clinicTab: ClinicDetailsTab;
  staffTab: StaffTab;
  onStaffTabChange(tab: StaffTab): void;
  showSection(section: SettingsSection): void;
  /** Master-list columns learned while the Control Center is open, by table. */
  learnedColumns: Map<string, ListColumns>;
  listSearch: string;
  onListSearchChange(text: string): void;
}

function masterList(key: MasterListKey): ComponentType<SectionProps> {
  return function MasterListSection(props: SectionProps) {
    return (
      <MasterListEditor
        key={key}
        listKey={key}
        learnedColumns={props.learnedColumns}
        search={props.listSearch}
        onSearchChange={props.onListSearchChange}
      />
    );
  };
}

/** One entry per section: mounting a section's page is a change of its line here. */
const SECTION_PAGES: Readonly<Record<SettingsSection, ComponentType<SectionProps>>> = {
  clinic_details: ({ clinicTab, showSection }) => (
    <ClinicDetailsPage
      initialTab={clinicTab}
      onOpenPrintLayout={() => showSection('print_layout')}
    />
  ),
  staff: ({ staffTab, onStaffTabChange }) => (
    <StaffSection tab={staffTab} onTabChange={onStaffTabChange} />
  ),
  chief_complaints: masterList('chief_complaints'),
  medical_history: masterList('medical_history'),
  clinical_advice: masterList('clinical_advice'),
  on_examination: masterList('on_examination'),
  dental_history: masterList('dental_history'),
  diagnosis: masterList('diagnosis'),
  allergies: masterList('allergies'),
  ongoing_medication: masterList('ongoing_medication'),
  treatments: TreatmentsPricingPage,
  offers: CouponsOffersPage,
  medications: MedicationsPage,
  print_layout: ({ showSection }) => (
    <TemplatesEditorPage onOpenClinicDetails={() => showSection('clinic_details')} />
  ),
  notifications: NotificationsSettings,
  verification: SecurityPage,
  integrations: IntegrationsPage,
};

/** The hosted web client's address: a build setting, else this page's origin. */
function siteAddress(): string {
  const configured = String(import.meta.env.VITE_PUBLIC_SITE_URL ?? '').trim();
  return (configured || window.location.origin).replace(/\/+$/, '');
}

function SidebarButton({
  entry,
  current,
  onSelect,
  indent = false,
}: {
  entry: SidebarEntry;
  current: boolean;
  onSelect(key: SettingsSection): void;
  indent?: boolean;
}) {
  return (
    <button
      type="button"
      aria-current={current ? 'page' : undefined}
      onClick={() => onSelect(entry.key)}
      className={`w-full rounded-lg py-2 text-left text-sm ${indent ? 'pr-3 pl-7' : 'px-3'} ${
        current ? 'bg-brand-50 font-semibold text-brand-700' : 'text-ink hover:bg-gray-100'
      }`}
    >
      {entry.label}
    </button>
  );
}

/** The clinic's settings: a sidebar of sections and the chosen one beside it. */
export function ControlCenter({ initialSection, onSectionChange }: ControlCenterProps) {
  const [section, setSection] = useState<SettingsSection>(initialSection ?? 'clinic_details');
  const [clinicTab, setClinicTab] = useState<ClinicDetailsTab>('basic');
  const [staffTab, setStaffTab] = useState<StaffTab>('staff');
  const [practiceOpen, setPracticeOpen] = useState(false);
  const [checklistOpen, setChecklistOpen] = useState(false);
  const [listSearch, setListSearch] = useState('');
  const learnedColumns = useRef(new Map<string, ListColumns>()).current;
  const checklist = useSetupChecklist();
  const { refresh } = checklist;
  const narrow = useNarrowWindow();

  // A new address from the shell shows its section; a cleared one keeps the current.
  const [shownInitial, setShownInitial] = useState(initialSection);
  if (initialSection !== shownInitial) {
    setShownInitial(initialSection);
    if (initialSection) setSection(initialSection);
  }

  const firstRead = useRef(true);
  useEffect(() => {
    if (firstRead.current) {
      firstRead.current = false;
      return;
    }
    refresh();
  }, [section, refresh]);

  const checklistReady = !checklist.loading && !checklist.failed && checklist.items.length > 0;
  useEffect(() => {
    if (checklistReady && claimSetupAutoOpen(checklist.percent)) setChecklistOpen(true);
  }, [checklistReady, checklist.percent]);

  const showSection = (key: SettingsSection) => {
    setSection(key);
    onSectionChange?.(key);
  };

  const chooseItem = (item: SetupItem) => {
    if (item.target.tab && isClinicDetailsTab(item.target.tab)) setClinicTab(item.target.tab);
    if (isStaffTab(item.target.staffView)) setStaffTab(item.target.staffView);
    showSection(item.target.section);
    setChecklistOpen(false);
  };

  if (narrow) {
    return (
      <div className="mx-auto mt-16 max-w-md rounded-xl border border-gray-200 bg-white p-8 text-center">
        <Monitor aria-hidden="true" className="mx-auto mb-3 h-10 w-10 text-brand-600" />
        <h1 className="text-lg font-semibold text-ink">Control Center is available on desktop</h1>
        <p className="mt-2 text-sm text-ink-muted">
          Clinic settings, templates, staff, pricing and notifications are managed from a computer —
          open {siteAddress()} there to make changes.
        </p>
      </div>
    );
  }

  const Page = SECTION_PAGES[section];
  const sectionProps: SectionProps = {
    clinicTab,
    staffTab,
    onStaffTabChange: setStaffTab,
    showSection,
    learnedColumns,
    listSearch,
    onListSearchChange: setListSearch,
  };

  return (
    <div className="flex min-h-full gap-6">
      <nav
        aria-label="Control Center"
        className="w-60 shrink-0 self-start rounded-xl border border-gray-200 bg-white p-3"
      >
        <div className="mb-3 flex items-center justify-between gap-2 border-b border-gray-100 px-2 pb-3">
          <div>
            <p className="text-sm font-bold text-ink">Control Center</p>
            <p className="text-xs text-ink-muted">Configuration</p>
          </div>
          {!checklist.loading && checklist.failed !== null && (
            <ReadFailed onRetry={refresh} className="px-2 py-1 text-xs">
              <p>Set-up steps could not be checked.</p>
            </ReadFailed>
          )}
          {!checklist.loading && checklist.failed === null && (
            <SetupRing
              percent={checklist.percent}
              onClick={() => {
                // Work done within the section since it was chosen counts as well.
                refresh();
                setChecklistOpen(true);
              }}
            />
          )}
        </div>
        {SIDEBAR_GROUPS.map((group) => (
          <div key={group.heading ?? 'top'} className="mb-2">
            {group.heading && (
              <p className="px-3 pt-2 pb-1 text-xs font-semibold tracking-wide text-ink-muted uppercase">
                {group.heading}
              </p>
            )}
            {group.withPracticeSettings && (
              <>
                <button
                  type="button"
                  aria-expanded={practiceOpen}
                  onClick={() => setPracticeOpen((open) => !open)}
                  className={`flex w-full items-center justify-between rounded-lg px-3 py-2 text-left text-sm hover:bg-gray-100 ${
                    isMasterListKey(section) ? 'font-semibold text-brand-700' : 'text-ink'
                  }`}
                >
                  Practice Settings
                  {practiceOpen ? (
                    <ChevronDown aria-hidden="true" className="h-4 w-4" />
                  ) : (
                    <ChevronRight aria-hidden="true" className="h-4 w-4" />
                  )}
                </button>
                {practiceOpen &&
                  MASTER_LISTS.map((list) => (
                    <SidebarButton
                      key={list.key}
                      entry={list}
                      indent
                      current={section === list.key}
                      onSelect={showSection}
                    />
                  ))}
              </>
            )}
            {group.entries.map((entry) => (
              <SidebarButton
                key={entry.key}
                entry={entry}
                current={section === entry.key}
                onSelect={showSection}
              />
            ))}
          </div>
        ))}
      </nav>
      {/* The shared page header has no dark look of its own. */}
      <section className="min-w-0 flex-1">
        <Page {...sectionProps} />
      </section>
      <SetupChecklistDialog
        open={checklistOpen}
        items={checklist.items}
        doneCount={checklist.doneCount}
        total={checklist.total}
        percent={checklist.percent}
        loading={checklist.loading}
        failed={checklist.failed}
        onClose={() => setChecklistOpen(false)}
        onRecheck={refresh}
        onSelectItem={chooseItem}
      />
    </div>
  );
}
