import { describe, expect, it } from 'vitest';
import { amountInWords, spellUnderThousand } from './amountInWords';

describe('amountInWords', () => {
  it.each([
    [6490, 'Six Thousand Four Hundred Ninety Rupees Only'],
    [105, 'One Hundred Five Rupees Only'],
    [1001, 'One Thousand One Rupees Only'],
    [99_999, 'Ninety Nine Thousand Nine Hundred Ninety Nine Rupees Only'],
    [100_000, 'One Lakh Rupees Only'],
    [2_147_000, 'Twenty One Lakh Forty Seven Thousand Rupees Only'],
    [10_550_310, 'One Crore Five Lakh Fifty Thousand Three Hundred Ten Rupees Only'],
    [200_000_000, 'Twenty Crore Rupees Only'],
    [1, 'One Rupees Only'],
    [0.5, 'One Rupees Only'],
    [0.4, 'Zero Rupees Only'],
    [1234.5, 'One Thousand Two Hundred Thirty Five Rupees Only'],
    [-250, 'Two Hundred Fifty Rupees Only'],
    [10_000_000_000, 'One Thousand Crore Rupees Only'],
    [1_000_000_000_000, 'One Lakh Crore Rupees Only'],
    [
      12_345_678_901_234,
      'Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven Crore Eighty Nine Lakh One Thousand Two Hundred Thirty Four Rupees Only',
    ],
    [Number.NaN, 'Zero Rupees Only'],
    [Number.POSITIVE_INFINITY, 'Zero Rupees Only'],
  ])('spells %d', (amount, words) => {
    expect(amountInWords(amount)).toBe(words);
  });

  it('spells the parts under a thousand', () => {
    expect([0, 7, 19, 20, 99, 100, 110, 999].map(spellUnderThousand)).toEqual([
      '',
      'Seven',
      'Nineteen',
      'Twenty',
      'Ninety Nine',
      'One Hundred',
      'One Hundred Ten',
      'Nine Hundred Ninety Nine',
    ]);
  });
});
