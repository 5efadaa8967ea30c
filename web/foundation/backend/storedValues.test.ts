import { describe, expect, it } from 'vitest';
import { readNumber, readText, readTextList } from './storedValues';

describe('stored values', () => {
  it.each([
    ['a list of texts', ['Pain', 'Swelling'], ['Pain', 'Swelling']],
    ['one text', 'Sensitivity', ['Sensitivity']],
    ['a number', 12, ['12']],
    ['null', null, []],
    ['nothing', undefined, []],
    ['a blank text', '  ', []],
    ['a list with odd items', ['Pain', 4, null, { a: 1 }, NaN], ['Pain', '4']],
    ['an object', { first: 'Pain' }, null],
    ['a flag', false, null],
  ])('reads %s as a list of texts', (_, value, list) => {
    expect(readTextList(value)).toEqual(list);
  });

  it.each([
    [1500, 1500],
    ['1500', 1500],
    [' 2.5 ', 2.5],
    ['', undefined],
    ['12 rupees', undefined],
    [null, undefined],
    [Infinity, undefined],
    [{}, undefined],
  ])('reads %j as the number %j', (value, number) => {
    expect(readNumber(value)).toBe(number);
  });

  it.each([
    ['Filling', 'Filling'],
    [11, '11'],
    [null, undefined],
    [['Filling'], undefined],
  ])('reads %j as the text %j', (value, text) => {
    expect(readText(value)).toBe(text);
  });
});
