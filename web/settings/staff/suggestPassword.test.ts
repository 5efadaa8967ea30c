import { describe, expect, it } from 'vitest';
import { PASSWORD_ALPHABET, suggestPassword } from './suggestPassword';

/** A source that hands out the scripted bytes in order. */
function scripted(bytes: number[]) {
  let next = 0;
  return (target: Uint8Array) => {
    for (let i = 0; i < target.length; i++) target[i] = bytes[next++ % bytes.length];
    return target;
  };
}

describe('suggestPassword', () => {
  it('maps each accepted byte to one character', () => {
    expect(suggestPassword(scripted([0, 1, 2, 55, 56, 57, 111, 112, 167, 223]))).toBe('ABC9AB9A99');
  });

  it('draws again for bytes at or above 224, so no character is favoured', () => {
    const bytes = [224, 255, 230, ...Array.from({ length: 10 }, (_, i) => i)];
    expect(suggestPassword(scripted(bytes))).toBe(PASSWORD_ALPHABET.slice(0, 10));
  });

  it('has no look-alike characters', () => {
    expect(PASSWORD_ALPHABET).toHaveLength(56);
    expect(PASSWORD_ALPHABET).not.toMatch(/[IOlo01]/);
    expect(suggestPassword()).toMatch(new RegExp(`^[${PASSWORD_ALPHABET}]{10}$`));
  });
});
