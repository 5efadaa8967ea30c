import { lazy } from 'react';
import type { AppPages } from '../foundation/shell/pageProps';

type PageName = keyof AppPages;

/** A page whose module is fetched the first time it is drawn. */
function lazyPage<K extends PageName>(
  name: K,
  load: () => Promise<{ [P in K]: AppPages[K] }>,
): AppPages[K] {
  return lazy(async () => ({ default: (await load())[name] })) as unknown as AppPages[K];
}

/** Where each page of the product comes from; each loads on demand. */
export const appPages: AppPages = {
  DashboardPage: lazyPage('DashboardPage', () => import('../scheduling/DashboardPage')),
  AppointmentsPage: lazyPage('AppointmentsPage', () => import('../scheduling/AppointmentsPage')),
  PatientsPage: lazyPage('PatientsPage', () => import('../patients/PatientsPage')),
  MyPatientsPage: lazyPage('MyPatientsPage', () => import('../patients/MyPatientsPage')),
  DoctorsPage: lazyPage('DoctorsPage', () => import('../scheduling/DoctorsPage')),
  FinancePage: lazyPage('FinancePage', () => import('../billing/FinancePage')),
  InventoryPage: lazyPage('InventoryPage', () => import('../operations/InventoryPage')),
  LabPage: lazyPage('LabPage', () => import('../operations/LabPage')),
  ReportsPage: lazyPage('ReportsPage', () => import('../operations/ReportsPage')),
  PaperworkPage: lazyPage('PaperworkPage', () => import('../documents/PaperworkPage')),
  GoogleReviewsPage: lazyPage('GoogleReviewsPage', () => import('../operations/GoogleReviewsPage')),
  ControlCenter: lazyPage('ControlCenter', () => import('../settings/ControlCenter')),
  ProfilePage: lazyPage('ProfilePage', () => import('../operations/ProfilePage')),
  SupportCenterPage: lazyPage('SupportCenterPage', () => import('../operations/SupportCenterPage')),
  PublicBookingPage: lazyPage('PublicBookingPage', () => import('../scheduling/PublicBookingPage')),
  ConsentSigningPage: lazyPage(
    'ConsentSigningPage',
    () => import('../documents/ConsentSigningPage'),
  ),
  SignupPage: lazyPage('SignupPage', () => import('../foundation/onboarding/SignupPage')),
};
