import type { ComponentType } from 'react';
import { PageHeader } from '../foundation/ui/PageHeader';
import { ClinicLocationSettings } from './ClinicLocationSettings';
import { STAFF_TABS, type StaffTab } from './controlCenterSections';
import { AttendanceView } from './staff/AttendanceView';
import { StaffTab as StaffList } from './staff/StaffTab';

/** What each tab of the Team section shows. */
const TEAM_TAB_BODIES: Readonly<Record<StaffTab, ComponentType>> = {
  staff: StaffList,
  attendance: AttendanceView,
  location: ClinicLocationSettings,
};

export function StaffSection({
  tab,
  onTabChange,
}: {
  tab: StaffTab;
  onTabChange(tab: StaffTab): void;
}) {
  const current = STAFF_TABS.find((entry) => entry.key === tab) ?? STAFF_TABS[0];
  const Body = TEAM_TAB_BODIES[current.key];
  return (
    <div>
      <PageHeader title="Team" subtitle={current.subtitle} />
      <div role="tablist" aria-label="Team" className="mb-6 flex gap-1 border-b border-gray-200">
        {STAFF_TABS.map((entry) => (
          <button
            key={entry.key}
            type="button"
            role="tab"
            aria-selected={entry.key === current.key}
            onClick={() => onTabChange(entry.key)}
            className={`-mb-px border-b-2 px-4 py-2 text-sm font-medium ${
              entry.key === current.key
                ? 'border-brand-600 text-brand-700 dark:text-brand-200'
                : 'border-transparent text-ink-muted hover:text-ink'
            }`}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <Body />
    </div>
  );
}
