import { describe, expect, it } from 'vitest';
import { clickToChatNumber } from './clickToChat';

describe('clickToChatNumber', () => {
  it.each([
    ['9876543210', '919876543210'],
    ['9123456789', '919123456789'],
    ['919876543210', '919876543210'],
    ['+91 98765 43210', '919876543210'],
    ['98765-43210', '919876543210'],
    ['4420799', '914420799'],
  ])('%s opens %s', (phone, number) => {
    expect(clickToChatNumber(phone)).toBe(number);
  });
});
