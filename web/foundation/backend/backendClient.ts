import { rememberMeStorage } from '../auth/rememberMeStorage';
import { createBackendClient } from './createBackendClient';
import { readBackendSettings } from './settings';

const settings = readBackendSettings(import.meta.env, window.location.origin);
if (settings.error) throw new Error(settings.error.message);

/** The one client over the backend; every screen's calls go through it. */
export const backendClient = createBackendClient({
  settings: settings.data!,
  sessionStore: rememberMeStorage,
  page: {
    hash: () => window.location.hash,
    clearHash: () => {
      const { pathname, search } = window.location;
      window.history.replaceState(window.history.state, '', `${pathname}${search}`);
    },
  },
});
