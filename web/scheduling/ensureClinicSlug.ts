import { backendClient } from '../foundation/backend/backendClient';

/**
 * A text as a booking-link slug: lower case, every run of characters other than a to z and
 * 0 to 9 as one "-", none at either end; so it is always safe in "/book/<slug>".
 */
export function slugify(text: string): string {
  return text
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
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
  const base = slugify(clinic.name ?? '') || 'clinic';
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
