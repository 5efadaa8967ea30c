import type { ComponentType } from 'react';
import type { PageKey, SettingsSection } from './appPaths';

/** Moves to a page (and, for settings, a Control Center section); pushes one history entry. */
export type Navigate = (page: PageKey, section?: SettingsSection | null) => void;

export interface DashboardPageProps {
  onNavigate: Navigate;
  onQuickCreate(page: 'patients' | 'appointments' | 'finance'): void;
  onStartVisit(patientId: string): void;
  onViewProfile(patientId: string): void;
}

export interface AppointmentsNavigateOptions {
  patientId?: string;
  action?: string;
  section?: SettingsSection | null;
}

export interface AppointmentsPageProps {
  openNewOnMount: boolean;
  onOpenedNew(): void;
  prefillPatientId: string | null;
  onPrefilledPatient(): void;
  onNavigate(page: PageKey, options?: AppointmentsNavigateOptions): void;
}

export interface PatientsPageProps {
  openNewOnMount: boolean;
  onOpenedNew(): void;
  startVisitPatientId: string | null;
  onStartedVisit(): void;
  urlPatientId: string | null;
  onProfileChange(patientId: string | null): void;
  onNavigate: Navigate;
  onBookAppointment(patientId: string): void;
}

export interface MyPatientsPageProps {
  startVisitPatientId: string | null;
  onStartedVisit(): void;
  viewProfilePatientId: string | null;
  onViewedProfile(): void;
}

export interface FinancePageProps {
  openNewInvoiceOnMount: boolean;
  onOpenedNewInvoice(): void;
}

export interface ControlCenterProps {
  initialSection: SettingsSection | null;
  onSectionChange(section: SettingsSection): void;
}

export interface ProfilePageProps {
  onNavigate: Navigate;
}

export interface PublicBookingPageProps {
  slug: string;
}

export interface ConsentSigningPageProps {
  token: string;
}

/** The pages of the other subsystems, handed to the router and the shell at start-up. */
export interface AppPages {
  DashboardPage: ComponentType<DashboardPageProps>;
  AppointmentsPage: ComponentType<AppointmentsPageProps>;
  PatientsPage: ComponentType<PatientsPageProps>;
  MyPatientsPage: ComponentType<MyPatientsPageProps>;
  DoctorsPage: ComponentType;
  FinancePage: ComponentType<FinancePageProps>;
  InventoryPage: ComponentType;
  LabPage: ComponentType;
  ReportsPage: ComponentType;
  PaperworkPage: ComponentType;
  GoogleReviewsPage: ComponentType;
  ControlCenter: ComponentType<ControlCenterProps>;
  ProfilePage: ComponentType<ProfilePageProps>;
  SupportCenterPage: ComponentType;
  PublicBookingPage: ComponentType<PublicBookingPageProps>;
  ConsentSigningPage: ComponentType<ConsentSigningPageProps>;
  SignupPage: ComponentType;
}
