/** No look-alikes: no I, O, l, o, 0 or 1. */
export const PASSWORD_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789';
const LENGTH = 10;
// The largest multiple of the alphabet's size below 256: bytes from here on are drawn again,
// so that every character is equally likely.
const LIMIT = 256 - (256 % PASSWORD_ALPHABET.length);

export type RandomFill = (bytes: Uint8Array) => Uint8Array;

const cryptoFill: RandomFill = (bytes) => crypto.getRandomValues(bytes);

/** A 10-character password, each character drawn uniformly from `PASSWORD_ALPHABET`. */
export function suggestPassword(fill: RandomFill = cryptoFill): string {
  let out = '';
  while (out.length < LENGTH) {
    for (const byte of fill(new Uint8Array(LENGTH))) {
      if (byte >= LIMIT) continue;
      out += PASSWORD_ALPHABET[byte % PASSWORD_ALPHABET.length];
      if (out.length === LENGTH) break;
    }
  }
  return out;
}
