import { afterAll, describe, expect, it } from 'vitest';
import { campaignExpiryInstant, expiryEditorDate } from './campaignExpiry';
import {
  couponCount,
  drawBatchCodes,
  makeCouponCode,
  renameSteps,
  tallyCoupons,
  type RandomBytes,
} from './couponCodes';
import { EMPTY_OFFER_FORM, offerColumns } from './offerForm';

/** Hands out the scripted bytes in turn, then repeats the last. */
function scripted(bytes: number[]): RandomBytes {
  let next = 0;
  return (target) => {
    for (let i = 0; i < target.length; i++) {
      target[i] = bytes[Math.min(next, bytes.length - 1)];
      next += 1;
    }
  };
}

describe('makeCouponCode', () => {
  it.each([
    ['Privilege Card', /^PRIVILEGECAR-[A-Z0-9]{5}$/],
    ['diwali 2025', /^DIWALI2025-[A-Z0-9]{5}$/],
    ['!!!', /^OFFER-[A-Z0-9]{5}$/],
    ['', /^OFFER-[A-Z0-9]{5}$/],
  ])('%s', (source, form) => {
    expect(makeCouponCode(source)).toMatch(form);
  });

  it('draws again bytes that would bias the alphabet', () => {
    // 252..255 are dropped; 0 is "A", 35 is "9", 36 wraps to "A".
    const random = scripted([252, 253, 0, 255, 35, 36, 1, 2]);
    expect(makeCouponCode('x', random)).toBe('X-A9ABC');
  });
});

describe('batches', () => {
  it.each([
    ['', 1],
    ['0', 1],
    ['-3', 1],
    ['abc', 1],
    ['750', 500],
    ['12.9', 12],
    ['3abc', 3],
  ])('a count box of "%s" makes %i', (text, count) => {
    expect(couponCount(text)).toBe(count);
  });

  it('follows the newest coupon and never repeats a code', () => {
    // Each 16-byte draw gives one suffix; the first two draws collide with a held code.
    const draw = (letter: number) => Array(16).fill(letter);
    const random = scripted([...draw(0), ...draw(0), ...draw(1), ...draw(1), ...draw(2)]);
    const codes = drawBatchCodes('Festive Card', ['ABC-AAAAA', 'OLD-ZZZZZ'], 2, random);
    expect(codes).toEqual(['ABC-BBBBB', 'ABC-CCCCC']);
  });

  it('uses the name while the campaign has no coupons, and 12 characters of a long prefix', () => {
    expect(drawBatchCodes('Festive Card', [], 1)[0]).toMatch(/^FESTIVECARD-/);
    expect(drawBatchCodes('x', ['ABCDEFGHIJKLMNO-12345'], 1)[0]).toMatch(/^ABCDEFGHIJKL-/);
  });
});

describe('renames and counts', () => {
  const coupons = [
    { id: '1', code: 'AB-CD-EFGHI' },
    { id: '2', code: 'NEWYEAR-12345' },
    { id: '3', code: 'OLD-99999' },
  ];

  it('rewrites only coupons not under the new prefix, keeping everything after the dash', () => {
    expect(renameSteps(coupons, ' new year! ')).toEqual({
      prefix: 'NEWYEAR',
      steps: [
        { id: '1', code: 'NEWYEAR-CD-EFGHI' },
        { id: '3', code: 'NEWYEAR-99999' },
      ],
    });
    expect(renameSteps(coupons, 'X').steps[0].code).toBe('X-CD-EFGHI');
    expect(renameSteps(coupons, '!!!')).toEqual({ prefix: '', steps: [] });
    expect(renameSteps([coupons[1]], 'newyear').steps).toEqual([]);
    expect(renameSteps(coupons, 'ABCDEFGHIJKLMNO').prefix).toBe('ABCDEFGHIJKLMNO');
  });

  it('counts coupons and used ones per campaign', () => {
    expect(
      tallyCoupons([
        { campaign_id: 'a', is_used: true },
        { campaign_id: 'a', is_used: false },
        { campaign_id: null, is_used: true },
      ]),
    ).toEqual({ a: { total: 2, used: 1 } });
  });
});

describe('offer form', () => {
  it.each([
    [{ percentOff: '101' }, 'Percent off must be between 0 and 100.'],
    [{ percentOff: '-1' }, 'Percent off must be between 0 and 100.'],
    [{ discountType: 'fixed', fixedAmount: '-5' }, 'Amount off cannot be negative.'],
    [{ minBill: '-1' }, 'Min bill cannot be negative.'],
    [{ validFrom: '2025-02-01', validTo: '2025-01-31' }, 'Valid from must not be after valid to.'],
  ] as const)('%o is refused', (fields, message) => {
    expect(offerColumns({ ...EMPTY_OFFER_FORM, name: 'x', ...fields }).error).toBe(message);
  });

  it('stores only the chosen type amount', () => {
    const { row } = offerColumns({
      ...EMPTY_OFFER_FORM,
      name: ' Diwali ',
      percentOff: '10',
      discountType: 'fixed',
      fixedAmount: '500',
    });
    expect(row).toMatchObject({ name: 'Diwali', percent_off: null, fixed_amount: 500, code: null });
  });
});

const zone = process.env.TZ;
afterAll(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe.each([
  ['Asia/Kolkata', '2025-03-31T18:29:59.000Z'],
  ['America/Los_Angeles', '2025-04-01T06:59:59.000Z'],
])('expiry round trip in %s', (tz, instant) => {
  it('saves the local end of day and prefills the same day', () => {
    process.env.TZ = tz;
    expect(campaignExpiryInstant('2025-03-31')).toBe(instant);
    expect(expiryEditorDate(instant)).toBe('2025-03-31');
    expect(campaignExpiryInstant(expiryEditorDate(instant))).toBe(instant);
    expect(campaignExpiryInstant('')).toBeNull();
  });
});
