import type { SettingsSection } from '../foundation/shell/appPaths';

export interface SidebarEntry {
  key: SettingsSection;
  label: string;
}

export interface SidebarGroup {
  /** No heading for the first entries. */
  heading: string | null;
  entries: readonly SidebarEntry[];
  /** The group holds the collapsible Practice Settings list ahead of its entries. */
  withPracticeSettings?: boolean;
}

/** The Control Center's sidebar, top to bottom. */
export const SIDEBAR_GROUPS: readonly SidebarGroup[] = [
  {
    heading: null,
    entries: [
      { key: 'clinic_details', label: 'Clinic Details' },
      { key: 'staff', label: 'Staff' },
    ],
  },
  {
    heading: 'Clinical',
    withPracticeSettings: true,
    entries: [
      { key: 'treatments', label: 'Treatments & Pricing' },
      { key: 'offers', label: 'Coupons & Offers' },
    ],
  },
  { heading: 'Medication', entries: [{ key: 'medications', label: 'Medications' }] },
  {
    heading: 'Communication',
    entries: [
      { key: 'print_layout', label: 'Templates Editor' },
      { key: 'notifications', label: 'Notifications' },
    ],
  },
  { heading: 'Security', entries: [{ key: 'verification', label: 'Verification' }] },
  { heading: 'Integrations', entries: [{ key: 'integrations', label: 'Integrations' }] },
];

export type StaffTab = 'staff' | 'attendance' | 'location';

export const STAFF_TABS: readonly { key: StaffTab; label: string; subtitle: string }[] = [
  {
    key: 'staff',
    label: 'Staff',
    subtitle: 'Everyone who can sign in to this clinic, and what they can reach.',
  },
  { key: 'attendance', label: 'Attendance', subtitle: 'Who was in, and when, across the week.' },
  {
    key: 'location',
    label: 'Location',
    subtitle: 'Where the clinic is, and how close staff must be to clock in.',
  },
];

export function isStaffTab(value: string | undefined): value is StaffTab {
  return STAFF_TABS.some((tab) => tab.key === value);
}
