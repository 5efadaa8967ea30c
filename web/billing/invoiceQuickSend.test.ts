import { describe, expect, it } from 'vitest';
import { invoiceQuickSendUrl } from './invoiceQuickSend';

describe('invoiceQuickSendUrl', () => {
  const invoice = (
    phone: string | null,
    total: number,
    paid: number,
    name: string | null = 'Meera',
  ) => ({
    invoice_number: 'INV-2026-0007',
    total_amount: total,
    paid_amount: paid,
    patients: { name, phone },
  });

  it.each([
    {
      phone: '98765 43210',
      number: '919876543210',
      total: 1180,
      paid: 500,
      text: 'Hi Meera, here is your invoice INV-2026-0007 for ₹1,180. Balance due: ₹680.',
    },
    {
      // Ten digits that happen to begin with 91 are still a number without its country code.
      phone: '9123456780',
      number: '919123456780',
      total: 1180,
      paid: 1200,
      text: 'Hi Meera, here is your invoice INV-2026-0007 for ₹1,180. Paid in full — thank you!',
    },
    {
      phone: '+91-98765-43210',
      number: '919876543210',
      total: 0,
      paid: 0,
      text: 'Hi Meera, here is your invoice INV-2026-0007 for ₹0. Paid in full — thank you!',
    },
  ])('$phone goes to $number', ({ phone, number, total, paid, text }) => {
    const url = new URL(invoiceQuickSendUrl(invoice(phone, total, paid))!);
    expect(url.pathname).toBe(`/${number}`);
    expect(url.searchParams.get('text')).toBe(text);
  });

  it('greets "there" without a name and gives nothing without phone digits', () => {
    const url = new URL(invoiceQuickSendUrl(invoice('9876543210', 10, 0, null))!);
    expect(url.searchParams.get('text')).toMatch(/^Hi there, /);
    expect(invoiceQuickSendUrl(invoice(' - ', 10, 0))).toBeNull();
    expect(invoiceQuickSendUrl(invoice(null, 10, 0))).toBeNull();
  });
});
