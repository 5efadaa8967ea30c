import {
  isPageKey,
  SETTINGS_SECTION_PATHS,
  type SettingsSection,
} from '../foundation/shell/appPaths';
import type { Navigate } from '../foundation/shell/pageProps';

function isSettingsSection(value: string): value is SettingsSection {
  return value === 'clinic_details' || Object.hasOwn(SETTINGS_SECTION_PATHS, value);
}

/** The shell's navigation in the loose form the visit workspace calls; unknown keys go nowhere. */
export function workspaceNavigate(navigate: Navigate) {
  return (page: string, section?: string) => {
    if (!isPageKey(page)) return;
    navigate(page, section && isSettingsSection(section) ? section : null);
  };
}
