/** Whether trimmed text is a web link: http:// or https:// (any case), more after it, no blanks. */
export function isReviewLink(text: string): boolean {
  return /^https?:\/\/\S+$/i.test(text.trim());
}

export const REVIEW_LINK_REFUSED = 'Paste a full link, starting with https://';

/**
 * What a refused save of the link tells the user. The stored link has the same rule as the page;
 * when the backend's check refuses a link anyway, its wording names the constraint, not the
 * link, so the page's own sentence is shown instead.
 */
export function reviewLinkSaveFailure(error: { message: string; code?: string }): string {
  if (error.code === '23514') return REVIEW_LINK_REFUSED;
  return `Could not save: ${error.message}`;
}

export const MAX_IMAGE_BYTES = 6 * 1024 * 1024;

/** A stored image's path: the folder, the staff row, the time and the file's safe name. */
export function staffImagePath(
  folder: string,
  staffId: string,
  fileName: string,
  nowMs: number,
): string {
  return `${folder}/${staffId}-${nowMs}-${fileName.replace(/[^A-Za-z0-9._-]/g, '-')}`;
}

/** Why a chosen image is refused, or null when it may be uploaded. */
export function imageRefusal(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith('image/')) return 'Please select an image file.';
  if (file.size > MAX_IMAGE_BYTES) return 'Image must be 6 MB or smaller.';
  return null;
}

/** Why a new password is refused, or null. */
export function passwordRefusal(password: string, confirmation: string): string | null {
  if (password.length < 8) return 'Password must be at least 8 characters.';
  if (password !== confirmation) return 'Passwords do not match.';
  return null;
}
