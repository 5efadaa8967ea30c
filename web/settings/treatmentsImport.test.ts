import { describe, expect, it } from 'vitest';
import { describeRefusedLines, parseTreatmentsCsv, priceFromText } from './treatmentsImport';

describe('parseTreatmentsCsv', () => {
  it('skips the header, reads prices that begin with a number, and takes CRLF like LF', () => {
    const lf =
      'Name,Price\nScaling,800\nRoot canal treatment, 4500.50\n\nCleaning,750 rupees\nX-ray\n';
    const expected = [
      { name: 'Scaling', price: 800 },
      { name: 'Root canal treatment', price: 4500.5 },
      { name: 'Cleaning', price: 750 },
      { name: 'X-ray', price: 0 },
    ];
    expect(parseTreatmentsCsv(lf)).toEqual({ rows: expected, refused: [] });
    expect(parseTreatmentsCsv(lf.replace(/\n/g, '\r\n'))).toEqual({ rows: expected, refused: [] });
  });

  it('keeps a comma inside a quoted name', () => {
    expect(parseTreatmentsCsv('name,price\n"Crown, zirconia",12000\n').rows).toEqual([
      { name: 'Crown, zirconia', price: 12000 },
    ]);
  });

  it('answers nothing for a header alone', () => {
    expect(parseTreatmentsCsv('name,price\r\n')).toEqual({ rows: [], refused: [] });
  });

  it('refuses the whole file over any line that would be stored cut or guessed', () => {
    const text = [
      'name,price',
      'Scaling,800',
      'Crown, zirconia,12000',
      ',300',
      'Whitening,₹500',
      'Refund,-200',
    ].join('\n');
    const parsed = parseTreatmentsCsv(text);
    expect(parsed.rows).toEqual([]);
    expect(parsed.refused.map((line) => [line.line, line.reason])).toEqual([
      [3, 'more than two fields (put a name holding a comma in double quotes)'],
      [4, 'no name'],
      [5, 'the price is not a number'],
      [6, 'the price is negative'],
    ]);
    expect(describeRefusedLines(parsed.refused)).toContain('Line 5 "Whitening,₹500"');
  });

  it.each([
    ['800', 800],
    ['4500.50', 4500.5],
    ['1e3', 1000],
    ['abc', 0],
    ['', 0],
  ])('reads a typed price %j as %d', (text, price) => {
    expect(priceFromText(text)).toBe(price);
  });
});
