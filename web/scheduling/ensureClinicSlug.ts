import { backendClient } from '../foundation/backend/backendClient';

/** The clinic's name as a booking-link slug: lower case, runs of other characters as "-". */
export function slugFromName(name: string): string {
  const slug = name
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug || 'clinic';
}

/**
 * The clinic's booking slug, made from its name and stored when it has none; a taken slug
 * gets "-" and the first 6 characters of the id. Answers "" when the clinic cannot be read
 * or no slug could be stored; never throws.
 */
export async function ensureClinicSlug(clinicId: string): Promise<string> {
  const { data: clinic, error } = await backendClient
    .from<{ id: string; slug: string | null; name: string | null }>('clinics')
    .select('id, slug, name')
    .eq('id', clinicId)
    .maybeSingle();
  if (error) console.error('Could not read the clinic for its booking link:', error.message);
  if (!clinic) return '';
  if (clinic.slug) return clinic.slug;
  const base = slugFromName(clinic.name ?? '');
  for (const slug of [base, `${base}-${clinicId.slice(0, 6)}`]) {
    // Asking for the row back tells a stored slug from an update that reached no row.
    const stored = await backendClient
      .from('clinics')
      .update({ slug })
      .eq('id', clinicId)
      .select('slug');
    if (!stored.error && (stored.data ?? []).length > 0) return slug;
    console.error('Could not store the booking slug:', stored.error?.message ?? 'no row changed');
  }
  return '';
}
