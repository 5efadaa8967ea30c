import { backendClient } from '../foundation/backend/backendClient';
import {
  insertWithSchemaRetry,
  updateWithSchemaRetry,
} from '../foundation/backend/schemaTolerantWrite';
import type { BackendResult, Row } from '../foundation/backend/types';
import type { PrintTemplate } from './paperTypes';
import { PRINT_SETTING_COLUMNS, printTemplateFromRow } from './printSettings';
import { logoStoragePath, templateInsertRow, templateUpdateRow } from './templateSettings';

export interface StoredTemplate {
  id: string;
  template: PrintTemplate;
}

/**
 * The current clinic's settings row as the editor's template; null data when there is none.
 * The read names the clinic, so a member of several clinics edits the one they work in.
 */
export async function loadTemplateSettings(
  clinicId: string | null,
): Promise<BackendResult<StoredTemplate | null>> {
  let query = backendClient
    .from('clinic_settings')
    .select(['id', ...PRINT_SETTING_COLUMNS].join(','));
  if (clinicId) query = query.eq('clinic_id', clinicId);
  const { data, error } = await query.limit(1).maybeSingle();
  if (error) return { data: null, error };
  if (!data) return { data: null, error: null };
  return { data: { id: String(data.id), template: printTemplateFromRow(data) }, error: null };
}

/** Updates the row of `rowId`, or inserts the clinic's first one; answers the row's id. */
export async function writeTemplateSettings(
  rowId: string | null,
  template: PrintTemplate,
  clinicId: string | null,
): Promise<BackendResult<string>> {
  const now = new Date();
  if (rowId) {
    const { data, error } = await updateWithSchemaRetry<Row>(
      backendClient,
      'clinic_settings',
      rowId,
      templateUpdateRow(template, now),
    );
    if (error) return { data: null, error };
    if (!data?.length) return { data: null, error: { message: 'The settings row is gone.' } };
    return { data: rowId, error: null };
  }
  const { data, error } = await insertWithSchemaRetry<Row>(
    backendClient,
    'clinic_settings',
    templateInsertRow(template, clinicId, now),
  );
  if (error) return { data: null, error };
  return { data: String(data?.id ?? ''), error: null };
}

/** Stores the logo in "clinic-assets" and answers its public address. */
export async function uploadLogo(file: File): Promise<BackendResult<string>> {
  const bucket = backendClient.storage.from('clinic-assets');
  const path = logoStoragePath(file.name, new Date());
  const { error } = await bucket.upload(path, file, { cacheControl: '3600', upsert: false });
  if (error) return { data: null, error };
  return { data: bucket.getPublicUrl(path).data.publicUrl, error: null };
}
