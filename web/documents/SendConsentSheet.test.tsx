import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../foundation/ui/ToastProvider';

const calls = vi.hoisted(() => ({
  notify: [] as unknown[][],
  answer: { data: null as unknown, error: null as { message: string } | null },
  patients: [] as { id: string; name: string; phone: string | null }[],
  searchError: null as { message: string } | null,
}));

vi.mock('./paperworkData', () => ({
  createConsentLink: async () => ({ data: 'f'.repeat(32), error: null }),
  searchConsentPatients: async () =>
    calls.searchError
      ? { data: null, error: calls.searchError }
      : { data: calls.patients, error: null },
}));
vi.mock('../foundation/notifications/sendNotification', async (original) => ({
  ...(await original<typeof import('../foundation/notifications/sendNotification')>()),
  sendNotification: async (...args: unknown[]) => {
    calls.notify.push(args);
    return calls.answer;
  },
}));

const { SendConsentSheet } = await import('./SendConsentSheet');

const TEMPLATE = { id: 't1', name: 'Tooth extraction', content: '<p>x</p>', is_active: true };

/** The sheet open with "Mee" typed into its patient search. */
function searchMee(onClose: () => void = () => {}) {
  render(
    <ToastProvider>
      <SendConsentSheet
        template={TEMPLATE}
        clinicId="c1"
        rootClinicId="root"
        clinicName=""
        onClose={onClose}
        onLinkCreated={() => {}}
      />
    </ToastProvider>,
  );
  fireEvent.change(screen.getByPlaceholderText('Search patient by name or phone...'), {
    target: { value: 'Mee' },
  });
}

async function linkFor(phone: string | null) {
  calls.patients = [{ id: 'p1', name: 'Meera', phone }];
  const onClose = vi.fn();
  searchMee(onClose);
  fireEvent.click(await screen.findByRole('button', { name: /Meera/ }));
  await screen.findByText('Link Ready');
  return { onClose };
}

beforeEach(() => {
  calls.searchError = null;
  calls.notify = [];
  calls.answer = { data: { success: true }, error: null };
});

describe('choosing the patient', () => {
  it('says a failed search with Try again, never as no patients, then lists the answer', async () => {
    calls.patients = [{ id: 'p1', name: 'Meera', phone: '9123456780' }];
    calls.searchError = { message: 'database is locked' };
    searchMee();
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not search patients: database is locked',
    );
    expect(screen.queryByRole('button', { name: /Meera/ })).toBeNull();
    calls.searchError = null;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: /Meera/ })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('dispatching a consent link', () => {
  it('sends the templated message with the link and "us" for a clinic without a name', async () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const { onClose } = await linkFor('9123456780');
    fireEvent.click(screen.getByRole('button', { name: 'Dispatch via WhatsApp' }));
    await screen.findByText('Consent link sent via WhatsApp.');
    expect(calls.notify).toEqual([
      [
        'c1',
        'consent_form_notification',
        '9123456780',
        {
          patient_name: 'Meera',
          clinic_name: 'us',
          consent_form_link: `${window.location.origin}/consent/${'f'.repeat(32)}`,
        },
      ],
    ]);
    expect(opened).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['a failed call', { data: null, error: { message: 'down' } }],
    ['a skip', { data: { skipped: true }, error: null }],
  ])('opens the click-to-chat window after %s', async (_case, answer) => {
    calls.answer = answer;
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    await linkFor('9123456780');
    fireEvent.click(screen.getByRole('button', { name: 'Dispatch via WhatsApp' }));
    await screen.findByText('Opening WhatsApp to send the consent link.');
    const url = new URL(String(opened.mock.calls[0][0]));
    expect(url.pathname).toBe('/919123456780');
    expect(url.searchParams.get('text')).toBe(
      `Hi Meera, please review and sign this form: Tooth extraction\n${window.location.origin}/consent/${'f'.repeat(32)}`,
    );
  });

  it('sends nothing for a patient without a phone and keeps the link to copy', async () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const { onClose } = await linkFor(null);
    fireEvent.click(screen.getByRole('button', { name: 'Dispatch via WhatsApp' }));
    await waitFor(() =>
      expect(screen.getByRole('alert')).toHaveTextContent(
        'No phone number on file for this patient.',
      ),
    );
    expect(calls.notify).toEqual([]);
    expect(opened).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText(`${window.location.origin}/consent/${'f'.repeat(32)}`)).toBeVisible();
  });
});
