import { describe, expect, it } from 'vitest';
import { buildCsv, guardFormulaCell, parseCsvRows, unguardFormulaCell } from './csvText';

describe('formula cells', () => {
  it.each([
    ['=1+1', "'=1+1"],
    ['+91 98765', "'+91 98765"],
    ['-abc', "'-abc"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\tx', "'\tx"],
    ['\rx', "'\rx"],
    ["'=x", "''=x"],
    ["'plain", "'plain"],
    ['-5', '-5'],
    ['+12.50', '+12.50'],
    ['-', "'-"],
    ['Asha', 'Asha'],
    ['', ''],
  ])('%j is written as %j and read back whole', (text, written) => {
    expect(guardFormulaCell(text)).toBe(written);
    expect(unguardFormulaCell(written)).toBe(text);
  });
});

describe('buildCsv and parseCsvRows', () => {
  const rows = [
    ['name', 'note', 'amount'],
    ['Asha, "A"', 'line one\nline two', -5],
    ['=1+1', 'Ünïcødé ₹', 0],
    ['', null, 12.5],
  ];

  it('quotes every field, doubles quotes and ends without a line break', () => {
    expect(buildCsv(rows)).toBe(
      [
        '"name","note","amount"',
        '"Asha, ""A""","line one\nline two","-5"',
        '"\'=1+1","Ünïcødé ₹","0"',
        '"","","12.5"',
      ].join('\n'),
    );
  });

  it('reads back what it wrote, with a byte-order mark, CRLF and blank lines', () => {
    const text = '\uFEFF' + buildCsv(rows, { newline: '\r\n' }) + '\r\n\r\n';
    const back = parseCsvRows(text).map((r) => r.map(unguardFormulaCell));
    expect(back).toEqual(rows.map((r) => r.map((v) => (v === null ? '' : String(v)))));
  });

  it('quotes only where needed when asked', () => {
    expect(buildCsv([['a', 'b,c']], { quoteAll: false })).toBe('a,"b,c"');
  });
});
