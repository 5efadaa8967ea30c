/** Names of the files the patient's file keeps in the storage buckets. */

/** The storage path's own characters, less the dot that ends the name part. */
const UNSAFE_EXTENSION_CHARACTERS = /[^A-Za-z0-9_ -]/g;

/** How many random bytes a name carries: the public address is the only lock on the file. */
const RANDOM_BYTES = 16;

export type RandomFill = (bytes: Uint8Array) => Uint8Array;

const cryptoFill: RandomFill = (bytes) => crypto.getRandomValues(bytes);

/** The text after the last "." of the name, or the whole name when it has none. */
export function fileExtension(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return dot === -1 ? fileName : fileName.slice(dot + 1);
}

/** 128 bits from the browser's cryptographic source, written in base 36. */
function randomDigits(fill: RandomFill): string {
  const bytes = fill(new Uint8Array(RANDOM_BYTES));
  let value = 0n;
  for (const byte of bytes) value = (value << 8n) | BigInt(byte);
  return value.toString(36);
}

/**
 * A fresh object name at the top of a bucket: "<ms>-<random base-36 digits>.<extension>", the
 * extension's characters outside the storage path's set replaced by "-".
 */
export function storedObjectName(
  fileName: string,
  now: number = Date.now(),
  fill: RandomFill = cryptoFill,
): string {
  const extension = fileExtension(fileName).replace(UNSAFE_EXTENSION_CHARACTERS, '-');
  return `${now}-${randomDigits(fill)}.${extension}`;
}

/** The type a file row keeps: the browser's, else the extension, else none. */
export function storedFileType(file: { name: string; type: string }): string | null {
  return file.type || fileExtension(file.name) || null;
}
