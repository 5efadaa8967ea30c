import { backendClient } from '../../foundation/backend/backendClient';

export const MAX_IMAGE_BYTES = 6 * 1024 * 1024;

/** A file name as a stored path may hold it: letters, digits, ".", "_" and "-". */
export function safeFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]/g, '-');
}

/** The extension of a photo's stored name: letters and digits only, as the server takes them. */
export function photoExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  const tail = dot < 0 ? name : name.slice(dot + 1);
  return tail.replace(/[^A-Za-z0-9]/g, '') || 'img';
}

/** Stores `file` and answers its public address, or the storage message. */
export async function storeImage(
  bucket: string,
  path: string,
  file: File,
  options: { cacheControl?: string; upsert: boolean },
): Promise<{ url: string | null; error: string | null }> {
  const storage = backendClient.storage.from(bucket);
  const { error } = await storage.upload(path, file, options);
  if (error) return { url: null, error: error.message };
  return { url: storage.getPublicUrl(path).data.publicUrl, error: null };
}
