import { describe, expect, it } from 'vitest';
import { ledgerCsvText } from './ledgerCsv';

describe('ledgerCsvText', () => {
  it('writes the exact bytes: quoted fields, doubled quotes, guarded formulas, no BOM or final LF', () => {
    const rows = [
      {
        entry_date: '2026-12-15',
        entity_name: 'Asha "Dr" Rao',
        description: 'Payment for INV-2026-0001 — line one\nline two',
        category: 'Patient Payment',
        direction: 'in' as const,
        amount: '1456.7808',
        payment_method: 'UPI',
      },
      {
        entry_date: '2026-12-14',
        entity_name: '=HYPERLINK("http://x")',
        description: '#5 at 10% off, Ünïcødé ₹',
        category: 'Lab Fees',
        direction: 'out' as const,
        amount: 1e-7,
        payment_method: null,
      },
      {
        entry_date: '2026-12-13',
        entity_name: '-5',
        description: '@SUM(A1)',
        category: '+cmd',
        direction: 'out' as const,
        amount: -12.5,
        payment_method: '\tCash',
      },
    ];
    const text = ledgerCsvText(rows);
    expect(text).toBe(
      [
        '"Date","Entity","Description","Category","Direction","Amount","Method"',
        '"2026-12-15","Asha ""Dr"" Rao","Payment for INV-2026-0001 — line one\nline two","Patient Payment","in","1456.7808","UPI"',
        '"2026-12-14","\'=HYPERLINK(""http://x"")","#5 at 10% off, Ünïcødé ₹","Lab Fees","out","0.0000001",""',
        '"2026-12-13","-5","\'@SUM(A1)","\'+cmd","out","-12.5","\'\tCash"',
      ].join('\n'),
    );
    const bytes = new TextEncoder().encode(text);
    expect([...bytes.slice(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
    expect(bytes[bytes.length - 1]).not.toBe(0x0a);
  });

  it('writes only the column line for no rows', () => {
    expect(ledgerCsvText([])).toBe(
      '"Date","Entity","Description","Category","Direction","Amount","Method"',
    );
  });
});
