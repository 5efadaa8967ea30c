import { describe, expect, it } from 'vitest';
import { storedFileType, storedObjectName } from './storedObjectName';

describe('stored object names', () => {
  const zeros = (bytes: Uint8Array) => bytes;
  const ones = (bytes: Uint8Array) => bytes.fill(255);

  it.each([
    ['scan', '1700000000000-0.scan'],
    ['x.ray.final.png', '1700000000000-0.png'],
    ['photo.j<p>g', '1700000000000-0.j-p-g'],
    ['report.pd f', '1700000000000-0.pd f'],
    ['scan.', '1700000000000-0.'],
  ])('names %s as %s', (fileName, expected) => {
    expect(storedObjectName(fileName, 1_700_000_000_000, zeros)).toBe(expected);
  });

  it('carries 128 random bits in base 36', () => {
    const name = storedObjectName('a.png', 1, ones);
    expect(name).toBe(`1-${(2n ** 128n - 1n).toString(36)}.png`);
    const [, digits] = /^\d+-([0-9a-z]+)\.png$/.exec(storedObjectName('a.png'))!;
    expect(digits.length).toBeGreaterThanOrEqual(20);
    expect(storedObjectName('a.png')).not.toBe(storedObjectName('a.png'));
  });

  it('keeps the browser type, else the extension', () => {
    expect(storedFileType({ name: 'scan', type: '' })).toBe('scan');
    expect(storedFileType({ name: 'a.png', type: 'image/png' })).toBe('image/png');
  });
});
