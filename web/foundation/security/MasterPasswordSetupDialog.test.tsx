import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeBackend } from '../layout/fakeBackendClient';
import { MasterPasswordSetupDialog } from './MasterPasswordSetupDialog';
import type { ClinicSettingsRow } from './masterPassword';
import { OTP_SCRIPT_ELEMENT_ID } from '../onboarding/otpWidget';

const backend = vi.hoisted(() => ({
  current: null as unknown as ReturnType<typeof createFakeBackend>,
}));
vi.mock('../backend/backendClient', () => ({
  get backendClient() {
    return backend.current.client;
  },
}));

const row: ClinicSettingsRow = { id: 'settings-1', clinic_id: 'clinic-1', phone: '919876543210' };
const widget = window as unknown as Record<string, unknown>;
let sentTo: string[];

beforeEach(() => {
  sentTo = [];
  backend.current = createFakeBackend({
    rpc: (_name, args) => ({ data: args.p_otp_code === '654321' ? 'ok' : 'refused', error: null }),
  });
  const script = document.createElement('script');
  script.id = OTP_SCRIPT_ELEMENT_ID;
  document.head.appendChild(script);
  widget.initSendOTP = () => {
    widget.sendOtp = (identifier: string, success: (answer: unknown) => void) => {
      sentTo.push(identifier);
      success({ type: 'success', message: 'request-7' });
    };
  };
});

afterEach(() => {
  document.getElementById(OTP_SCRIPT_ELEMENT_ID)?.remove();
  delete widget.initSendOTP;
  delete widget.sendOtp;
});

function renderDialog(securityRow: ClinicSettingsRow | null = row) {
  const onPasswordSet = vi.fn();
  const view = render(
    <MasterPasswordSetupDialog
      open
      securityRow={securityRow}
      onClose={() => {}}
      onPasswordSet={onPasswordSet}
    />,
  );
  return { onPasswordSet, view };
}

async function reachCodeStep(user: ReturnType<typeof userEvent.setup>) {
  expect(screen.getByText(/We will send a code on WhatsApp to ••••••••3210/)).toBeVisible();
  await user.click(screen.getByRole('button', { name: 'Send me the code' }));
  await screen.findByText('Code sent to ••••••••3210');
}

describe('MasterPasswordSetupDialog', () => {
  it('says so when the clinic has no phone', async () => {
    const user = userEvent.setup({ delay: null });
    renderDialog({ id: 'settings-1', clinic_id: 'clinic-1', phone: '', recovery_phone: null });
    await user.click(screen.getByRole('button', { name: 'Send me the code' }));
    expect(screen.getByText('No phone number on file for this clinic.')).toBeVisible();
    expect(sentTo).toEqual([]);
  });

  it('checks the fields in order before asking the backend', async () => {
    const user = userEvent.setup({ delay: null });
    renderDialog();
    await reachCodeStep(user);
    expect(sentTo).toEqual(['919876543210']);
    const set = screen.getByRole('button', { name: 'Set password →' });

    await user.type(screen.getByLabelText('WhatsApp code'), '65-43');
    await user.click(set);
    expect(screen.getByText('Enter the 6-digit code sent to WhatsApp.')).toBeVisible();
    await user.type(screen.getByLabelText('WhatsApp code'), '21');
    await user.type(screen.getByLabelText('New master password'), '12345');
    await user.click(set);
    expect(screen.getByText('Master password must be exactly 6 digits.')).toBeVisible();
    await user.type(screen.getByLabelText('New master password'), '6');
    await user.type(screen.getByLabelText('Type it again'), '123450');
    await user.click(set);
    expect(screen.getByText('Passwords do not match.')).toBeVisible();
    expect(backend.current.rpcCalls).toEqual([]);
  });

  it('shows a refused code and sets the password once the backend confirms the code', async () => {
    const user = userEvent.setup({ delay: null });
    const { onPasswordSet } = renderDialog();
    await reachCodeStep(user);
    await user.type(screen.getByLabelText('WhatsApp code'), '111111');
    await user.type(screen.getByLabelText('New master password'), '482915');
    await user.type(screen.getByLabelText('Type it again'), '482915');
    await user.click(screen.getByRole('button', { name: 'Set password →' }));
    expect(await screen.findByText('Incorrect or expired code.')).toBeVisible();

    await user.clear(screen.getByLabelText('WhatsApp code'));
    await user.type(screen.getByLabelText('WhatsApp code'), '654321');
    await user.click(screen.getByRole('button', { name: 'Set password →' }));
    await waitFor(() => expect(onPasswordSet).toHaveBeenCalledTimes(1));
    expect(backend.current.rpcCalls.at(-1)).toEqual([
      'set_master_password',
      {
        p_settings_id: 'settings-1',
        p_password: '482915',
        p_otp_code: '654321',
        p_request_id: 'request-7',
      },
    ]);
  });

  it('starts again at the phone step after being closed', async () => {
    const user = userEvent.setup({ delay: null });
    const { view } = renderDialog();
    await reachCodeStep(user);
    const props = { securityRow: row, onClose: () => {}, onPasswordSet: () => {} };
    view.rerender(<MasterPasswordSetupDialog open={false} {...props} />);
    expect(screen.queryByText('Let us get your clinic ready')).toBeNull();
    view.rerender(<MasterPasswordSetupDialog open {...props} />);
    expect(screen.getByRole('button', { name: 'Send me the code' })).toBeVisible();
  });
});
