import {
  BarChart3,
  CalendarDays,
  FileSignature,
  FlaskConical,
  HelpCircle,
  LayoutDashboard,
  Megaphone,
  Package,
  Settings,
  Stethoscope,
  UserRound,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import type { PageKey } from '../shell/appPaths';

export const NAV_ICONS: Readonly<Record<PageKey, LucideIcon>> = {
  dashboard: LayoutDashboard,
  appointments: CalendarDays,
  patients: Users,
  doctors: Stethoscope,
  finance: Wallet,
  inventory: Package,
  paperwork: FileSignature,
  lab: FlaskConical,
  reports: BarChart3,
  marketing: Megaphone,
  settings: Settings,
  profile: UserRound,
  support: HelpCircle,
};
