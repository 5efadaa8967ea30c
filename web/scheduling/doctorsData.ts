import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import { findMissingColumn, storedFileName, type DoctorRow } from './doctorForm';

/** The clinic's doctors, newest first. */
export function loadDoctorList(clinicId: string): PromiseLike<BackendResult<DoctorRow[]>> {
  return backendClient
    .from<DoctorRow>('doctors')
    .select('*')
    .eq('clinic_id', clinicId)
    .order('created_at', { ascending: false });
}

/**
 * Inserts or updates a doctor. A backend that lacks one of the written columns gets the
 * write again without it, at most once per column.
 */
export async function saveDoctor(
  id: string | null,
  fields: Record<string, unknown>,
): Promise<{ error: string | null }> {
  const row = { ...fields };
  const attempts = Object.keys(fields).length + 1;
  for (let attempt = 0; attempt < attempts; attempt++) {
    const table = backendClient.from('doctors');
    const { error } = id ? await table.update(row).eq('id', id) : await table.insert(row);
    if (!error) return { error: null };
    const missing = findMissingColumn(error.message, Object.keys(row));
    if (!missing) return { error: error.message };
    delete row[missing];
  }
  return { error: 'Could not save doctor: unresolved schema mismatch' };
}

export async function deleteDoctor(id: string): Promise<{ error: string | null }> {
  const { error } = await backendClient.from('doctors').delete().eq('id', id);
  return { error: error?.message ?? null };
}

export async function uploadSignature(
  file: File,
): Promise<{ url: string | null; error: string | null }> {
  const path = `doctor-signatures/${Date.now()}-${storedFileName(file.name)}`;
  const bucket = backendClient.storage.from('clinic-assets');
  const { error } = await bucket.upload(path, file, {
    cacheControl: '3600',
    upsert: false,
    contentType: file.type,
  });
  if (error) return { url: null, error: `Upload failed: ${error.message}` };
  return { url: bucket.getPublicUrl(path).data.publicUrl, error: null };
}
