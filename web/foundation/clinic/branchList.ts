/** One clinic of the group as the branch switcher and the clinic details list it. */
export interface BranchEntry {
  id: string;
  name: string;
  address: string | null;
  logoUrl: string | null;
  isCurrent: boolean;
  isRoot: boolean;
}

export interface ClinicRow {
  id: string;
  name: string | null;
  parent_clinic_id: string | null;
}

export interface BranchSettingsRow {
  clinic_id: string;
  clinic_name: string | null;
  logo_url: string | null;
  address: string | null;
}

/**
 * Names each clinic by its settings, else its own name, else "Clinic"; the root comes
 * first, the branches follow by name in the browser's locale order.
 */
export function buildBranchList(
  clinics: readonly ClinicRow[],
  settings: readonly BranchSettingsRow[],
  currentClinicId: string | null,
): BranchEntry[] {
  const settingsOf = new Map(settings.map((row) => [row.clinic_id, row]));
  const entries = clinics.map((clinic): BranchEntry => {
    const own = settingsOf.get(clinic.id);
    return {
      id: clinic.id,
      name: own?.clinic_name || clinic.name || 'Clinic',
      address: own?.address || null,
      logoUrl: own?.logo_url || null,
      isCurrent: clinic.id === currentClinicId,
      isRoot: !clinic.parent_clinic_id,
    };
  });
  return entries.sort((a, b) => {
    if (a.isRoot !== b.isRoot) return a.isRoot ? -1 : 1;
    return a.name.localeCompare(b.name);
  });
}
