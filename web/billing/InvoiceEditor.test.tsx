import { render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/ui/ConfirmProvider';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { InvoiceEditor } from './InvoiceEditor';

const insertNumberedInvoice = vi.hoisted(() =>
  vi.fn(async () => ({ data: { id: 'inv-1' }, error: null })),
);
vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  return { backendClient: createFakeBackend().client };
});
vi.mock('./invoiceNumbers', () => ({
  insertNumberedInvoice,
  invoiceCreationMessage: (error: { message: string }) => error.message,
}));
vi.mock('../foundation/clinic/useCurrentClinic', () => ({
  useCurrentClinic: () => ({ clinicId: 'c1', rootClinicId: 'c1', loading: false }),
}));
vi.mock('../foundation/permissions/usePermissions', () => ({
  usePermissions: () => ({ permissions: {}, loading: false, can: () => true }),
}));

describe('InvoiceEditor', () => {
  it('creates one draft per opening, whatever fresh patient objects the host hands over', async () => {
    const editor = (open: boolean) => (
      <StrictMode>
        <ToastProvider>
          <ConfirmProvider>
            <InvoiceEditor
              open={open}
              onClose={() => undefined}
              initialPatient={{ id: 'p1', name: 'Meera', phone: '98' }}
            />
          </ConfirmProvider>
        </ToastProvider>
      </StrictMode>
    );
    const view = render(editor(true));
    view.rerender(editor(true));
    view.rerender(editor(true));
    await waitFor(() => expect(insertNumberedInvoice).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(insertNumberedInvoice).toHaveBeenCalledTimes(1);
  });

  it('falls back to the creation form, patient kept, when the draft cannot be made', async () => {
    insertNumberedInvoice.mockResolvedValueOnce({
      data: null,
      error: { message: 'invoice numbers ran out' },
    } as never);
    render(
      <ToastProvider>
        <ConfirmProvider>
          <InvoiceEditor
            open
            onClose={() => undefined}
            initialPatient={{ id: 'p2', name: 'Ravi Kumar', phone: '98' }}
          />
        </ConfirmProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText('invoice numbers ran out')).toBeInTheDocument();
    expect(screen.queryByText('Creating invoice...')).toBeNull();
    expect(screen.getByText('Ravi Kumar')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Create Draft Invoice' })).toBeEnabled();
  });
});
