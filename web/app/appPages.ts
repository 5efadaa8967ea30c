import { FinancePage } from '../billing/FinancePage';
import { ConsentSigningPage } from '../documents/ConsentSigningPage';
import { PaperworkPage } from '../documents/PaperworkPage';
import { SignupPage } from '../foundation/onboarding/SignupPage';
import type { AppPages } from '../foundation/shell/pageProps';
import { GoogleReviewsPage } from '../operations/GoogleReviewsPage';
import { InventoryPage } from '../operations/InventoryPage';
import { LabPage } from '../operations/LabPage';
import { ProfilePage } from '../operations/ProfilePage';
import { ReportsPage } from '../operations/ReportsPage';
import { SupportCenterPage } from '../operations/SupportCenterPage';
import { MyPatientsPage } from '../patients/MyPatientsPage';
import { PatientsPage } from '../patients/PatientsPage';
import { AppointmentsPage } from '../scheduling/AppointmentsPage';
import { DashboardPage } from '../scheduling/DashboardPage';
import { DoctorsPage } from '../scheduling/DoctorsPage';
import { PublicBookingPage } from '../scheduling/PublicBookingPage';
import { ControlCenter } from '../settings/ControlCenter';

/** Where each page of the product comes from. */
export const appPages: AppPages = {
  DashboardPage,
  AppointmentsPage,
  PatientsPage,
  MyPatientsPage,
  DoctorsPage,
  FinancePage,
  InventoryPage,
  LabPage,
  ReportsPage,
  PaperworkPage,
  GoogleReviewsPage,
  ControlCenter,
  ProfilePage,
  SupportCenterPage,
  PublicBookingPage,
  ConsentSigningPage,
  SignupPage,
};
