import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { BillingTab, type BillingTabProps } from './BillingTab';

const owing = {
  id: 'inv-1',
  invoice_number: 'INV-2026-0001',
  total_amount: 1500,
  paid_amount: 500,
  status: 'partial',
  created_at: '2026-03-01T10:00:00Z',
};

function renderTab(onRecordPayment: BillingTabProps['onRecordPayment']) {
  render(
    <BillingTab
      invoices={[owing]}
      loading={false}
      now={new Date('2026-03-10T10:00:00Z')}
      choices={{ search: '', status: 'all', order: 'newest' }}
      onChoicesChange={vi.fn()}
      onNewInvoice={null}
      onOpenInvoice={vi.fn()}
      onRecordPayment={onRecordPayment}
      onSendReminder={vi.fn()}
      onSendInvoice={vi.fn()}
      onPrintStatement={vi.fn()}
    />,
  );
}

describe('BillingTab', () => {
  it('offers "Record payment" only with the right to record one', async () => {
    const record = vi.fn();
    renderTab(record);
    await userEvent.click(screen.getByRole('button', { name: 'Record payment' }));
    expect(record).toHaveBeenCalledWith(owing);
  });

  it('offers no "Record payment" to a member without the finance write right', () => {
    renderTab(null);
    expect(screen.getByText('Total due')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Record payment' })).toBeNull();
  });
});
