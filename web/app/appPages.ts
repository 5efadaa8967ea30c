import { lazy } from 'react';
import { parseAppPath, type PageKey } from '../foundation/shell/appPaths';
import type { AppPages } from '../foundation/shell/pageProps';
import { chooseRoute } from '../foundation/shell/RootRouter';

type PageName = keyof AppPages;
type PageModule<K extends PageName> = { [P in K]: AppPages[K] };

/** Where each page of the product comes from; a module is fetched once, however often asked. */
const pageCode: { [K in PageName]: () => Promise<PageModule<K>> } = {
  DashboardPage: () => import('../scheduling/DashboardPage'),
  AppointmentsPage: () => import('../scheduling/AppointmentsPage'),
  PatientsPage: () => import('../patients/PatientsPage'),
  MyPatientsPage: () => import('../patients/MyPatientsPage'),
  DoctorsPage: () => import('../scheduling/DoctorsPage'),
  FinancePage: () => import('../billing/FinancePage'),
  InventoryPage: () => import('../operations/InventoryPage'),
  LabPage: () => import('../operations/LabPage'),
  ReportsPage: () => import('../operations/ReportsPage'),
  PaperworkPage: () => import('../documents/PaperworkPage'),
  GoogleReviewsPage: () => import('../operations/GoogleReviewsPage'),
  ControlCenter: () => import('../settings/ControlCenter'),
  ProfilePage: () => import('../operations/ProfilePage'),
  SupportCenterPage: () => import('../operations/SupportCenterPage'),
  PublicBookingPage: () => import('../scheduling/PublicBookingPage'),
  ConsentSigningPage: () => import('../documents/ConsentSigningPage'),
  SignupPage: () => import('../foundation/onboarding/SignupPage'),
};

/** The modules of the pages whose code has come, by page. */
const arrived = new Map<PageName, unknown>();

/** Fetches a page's code (once, however often asked) and notes it as come. */
function codeOf<K extends PageName>(name: K): Promise<PageModule<K>> {
  return pageCode[name]().then((module) => {
    arrived.set(name, module);
    return module;
  });
}

/**
 * A page whose module is fetched the first time it is drawn, unless asked for before. Code
 * that has already come is handed over at once: the page is drawn in the same pass as the
 * frame around it, not after a loader shown for a pass (which React holds on screen for a
 * few hundred milliseconds before it reveals what replaces it).
 */
function lazyPage<K extends PageName>(name: K): AppPages[K] {
  return lazy(() => {
    const module = arrived.get(name) as PageModule<K> | undefined;
    if (!module) return codeOf(name).then((loaded) => ({ default: loaded[name] }));
    // A thenable that answers as it is asked: React takes its value without suspending.
    const ready = { default: module[name] };
    return { then: (take: (value: typeof ready) => void) => take(ready) } as Promise<typeof ready>;
  }) as unknown as AppPages[K];
}

export const appPages: AppPages = {
  DashboardPage: lazyPage('DashboardPage'),
  AppointmentsPage: lazyPage('AppointmentsPage'),
  PatientsPage: lazyPage('PatientsPage'),
  MyPatientsPage: lazyPage('MyPatientsPage'),
  DoctorsPage: lazyPage('DoctorsPage'),
  FinancePage: lazyPage('FinancePage'),
  InventoryPage: lazyPage('InventoryPage'),
  LabPage: lazyPage('LabPage'),
  ReportsPage: lazyPage('ReportsPage'),
  PaperworkPage: lazyPage('PaperworkPage'),
  GoogleReviewsPage: lazyPage('GoogleReviewsPage'),
  ControlCenter: lazyPage('ControlCenter'),
  ProfilePage: lazyPage('ProfilePage'),
  SupportCenterPage: lazyPage('SupportCenterPage'),
  PublicBookingPage: lazyPage('PublicBookingPage'),
  ConsentSigningPage: lazyPage('ConsentSigningPage'),
  SignupPage: lazyPage('SignupPage'),
};

/** The pages the shell may draw at each address: the role decides between the two lists. */
const SHELL_PAGES: Readonly<Record<PageKey, readonly PageName[]>> = {
  dashboard: ['DashboardPage'],
  appointments: ['AppointmentsPage'],
  patients: ['PatientsPage', 'MyPatientsPage'],
  doctors: ['DoctorsPage'],
  finance: ['FinancePage'],
  inventory: ['InventoryPage'],
  lab: ['LabPage'],
  reports: ['ReportsPage'],
  paperwork: ['PaperworkPage'],
  marketing: ['GoogleReviewsPage'],
  settings: ['ControlCenter'],
  profile: ['ProfilePage'],
  support: ['SupportCenterPage'],
};

/** The pages an address draws, so their code can be asked for as soon as the address is known. */
export function pagesAt(path: string): readonly PageName[] {
  switch (chooseRoute(path).kind) {
    case 'booking':
      return ['PublicBookingPage'];
    case 'consent':
      return ['ConsentSigningPage'];
    case 'signup':
      return ['SignupPage'];
    case 'login':
      return [];
    case 'app':
      return SHELL_PAGES[parseAppPath(path).page];
  }
}

/** Starts fetching the code of the pages at `path`; their first drawing then finds it here. */
export function fetchPageCode(path: string): void {
  for (const name of pagesAt(path)) {
    codeOf(name).catch((cause: unknown) => {
      // The drawing asks again and shows the failure where the page would be.
      console.error(`The code of ${name} could not be fetched ahead:`, cause);
    });
  }
}

/** Where the build put each page's code: the page's head names it. */
function builtPageCode(): Record<string, string[]> {
  const text = document.getElementById('page-code')?.textContent;
  if (!text) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' ? (parsed as Record<string, string[]>) : {};
  } catch (cause) {
    console.error('The page code list of this build could not be read:', cause);
    return {};
  }
}

const prefetched = new Set<string>();

/** Runs `work` once the browser is idle, at the latest after two seconds. */
function whenIdle(work: () => void): void {
  if (typeof window.requestIdleCallback === 'function') {
    window.requestIdleCallback(work, { timeout: 2000 });
  } else {
    setTimeout(work, 0);
  }
}

/**
 * Whether the worker's cache already holds a copy of `address`. A file the client built is
 * named by its content, so a held copy is this build's file. A cache that cannot be looked in
 * holds nothing.
 */
async function cached(address: string): Promise<boolean> {
  try {
    return (await caches.match(address)) !== undefined;
  } catch (cause) {
    console.warn('The page code cache could not be looked in:', cause);
    return false;
  }
}

function addPrefetchLink(address: string): void {
  const link = document.createElement('link');
  link.rel = 'prefetch';
  link.as = 'script';
  link.crossOrigin = '';
  link.href = address;
  document.head.appendChild(link);
}

/**
 * Lets the browser fetch, when it has nothing better to do, the code of the pages that may
 * be opened next, so that choosing one from the navigation waits only for its data. The
 * links are added once the browser is idle: added as the page draws, they held back the
 * sending of the page's own reads on a slow processor. Code the worker's cache already holds
 * is not fetched again: each fetch would have the worker store its copy once more, on every
 * load of the client.
 */
export function prefetchPages(pages: readonly PageKey[]): void {
  whenIdle(() => {
    const built = builtPageCode();
    const addresses = pages
      .flatMap((page) => SHELL_PAGES[page].flatMap((name) => built[name] ?? []))
      .filter((address) => !prefetched.has(address));
    for (const address of addresses) prefetched.add(address);
    // A plain-HTTP address other than this machine has no caches.
    if (typeof caches === 'undefined') {
      addresses.forEach(addPrefetchLink);
      return;
    }
    for (const address of addresses) {
      void cached(address).then((held) => {
        if (!held) addPrefetchLink(address);
      });
    }
  });
}
