// The appointments page as the shell mounts it with nothing to hand over, for page tests.
import { render } from '@testing-library/react';
import { vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';
import { AppointmentsPage } from './AppointmentsPage';

const noop = () => undefined;

export function renderAppointmentsPage() {
  return render(
    <ToastProvider>
      <AppointmentsPage
        openNewOnMount={false}
        onOpenedNew={noop}
        prefillPatientId={null}
        onPrefilledPatient={noop}
        onNavigate={vi.fn()}
      />
    </ToastProvider>,
  );
}
