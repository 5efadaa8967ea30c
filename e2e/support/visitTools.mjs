// Helpers of the visit tools browser test and benchmark: a small PDF, and a file of a given
// size for the upload limit.

/** The smallest PDF a reader accepts: one empty page. */
export function tinyPdf() {
  return Buffer.from(
    '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n' +
      '2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n' +
      '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n' +
      'trailer<</Root 1 0 R>>\n%%EOF\n',
    'latin1',
  );
}

/** A file for a file input whose bytes begin as a PDF and run to `size`. */
export function pdfOfSize(name, size) {
  const buffer = Buffer.alloc(size, 0x20);
  tinyPdf().copy(buffer);
  return { name, mimeType: 'application/pdf', buffer };
}

const SAVED = 'Clinical records saved successfully!';
const CLINIC_LOADING = 'Still loading clinic info — please wait a moment and try Save again.';

/**
 * Clicks a button of the workspace that saves the case paper until the save goes through: a
 * click made before the workspace knows its clinic is refused with "Still loading clinic info".
 */
export async function clickSaving(page, button) {
  const saved = page.getByText(SAVED, { exact: true });
  const refused = page.getByText(CLINIC_LOADING, { exact: true });
  const savedBefore = await saved.count();
  for (let attempt = 0; attempt < 20; attempt += 1) {
    const refusedBefore = await refused.count();
    await button.click();
    await saved.nth(savedBefore).or(refused.nth(refusedBefore)).first().waitFor();
    if ((await saved.count()) > savedBefore) return;
  }
  throw new Error('the workspace never learnt its clinic');
}
