import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoginPage } from './LoginPage';

const auth = vi.hoisted(() => ({
  signInWithPassword: vi.fn(),
  resetPasswordForEmail: vi.fn(),
  updateUser: vi.fn(),
  isRecoverySession: vi.fn(),
  cameFromRefusedLink: vi.fn(),
}));
vi.mock('../backend/backendClient', () => ({ backendClient: { auth } }));

const assign = vi.fn();

beforeEach(() => {
  auth.isRecoverySession.mockResolvedValue(false);
  auth.cameFromRefusedLink.mockResolvedValue(false);
  vi.stubGlobal('location', { ...window.location, assign, origin: 'http://clinic.test' });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.clearAllMocks();
  localStorage.clear();
});

async function fillLogin(user: ReturnType<typeof userEvent.setup>, remember: boolean) {
  await user.type(screen.getByLabelText('Email'), 'a@clinic.test');
  await user.type(screen.getByLabelText('Password'), 'secret');
  if (remember) await user.click(screen.getByLabelText('Remember me'));
  await user.click(screen.getByRole('button', { name: 'Login' }));
}

describe('LoginPage', () => {
  it('explains a used or expired reset link and offers the reset form again', async () => {
    auth.cameFromRefusedLink.mockResolvedValue(true);
    render(<LoginPage />);
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'This password reset link has expired or was already used.',
    );
    expect(screen.getByRole('button', { name: 'Send Reset Link' })).toBeInTheDocument();
  });

  it('shows only the sign-in error on failure and stays', async () => {
    auth.signInWithPassword.mockResolvedValue({ data: null, error: { message: 'network down' } });
    const user = userEvent.setup({ delay: null });
    render(<LoginPage />);
    await fillLogin(user, false);
    expect(await screen.findByRole('alert')).toHaveTextContent('Invalid email or password.');
    expect(screen.getByRole('button', { name: 'Login' })).toBeEnabled();
    expect(assign).not.toHaveBeenCalled();
    expect(localStorage.getItem('veltrano_remember_me')).toBe('0');
  });

  it("shows the server's message when sign-ins are refused for a while", async () => {
    const message = 'Too many sign-ins from this network. Try again in 4 minutes.';
    auth.signInWithPassword.mockResolvedValue({ data: null, error: { message, status: 429 } });
    const user = userEvent.setup({ delay: null });
    render(<LoginPage />);
    await fillLogin(user, false);
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
  });

  it('stores the choice and loads /home as a new page on success', async () => {
    auth.signInWithPassword.mockResolvedValue({ data: {}, error: null });
    const user = userEvent.setup({ delay: null });
    render(<LoginPage />);
    await fillLogin(user, true);
    expect(auth.signInWithPassword).toHaveBeenCalledWith({
      email: 'a@clinic.test',
      password: 'secret',
    });
    expect(localStorage.getItem('veltrano_remember_me')).toBe('1');
    expect(assign).toHaveBeenCalledWith('/home');
  });

  it('asks for a reset link with the shared e-mail and reports a failure', async () => {
    auth.resetPasswordForEmail.mockResolvedValueOnce({
      data: null,
      error: { message: 'mail down' },
    });
    auth.resetPasswordForEmail.mockResolvedValueOnce({ data: {}, error: null });
    const user = userEvent.setup({ delay: null });
    render(<LoginPage />);
    await user.type(screen.getByLabelText('Email'), 'a@clinic.test');
    await user.click(screen.getByRole('button', { name: 'Forgot your password?' }));
    expect(screen.getByRole('heading', { name: 'Reset your password' })).toBeInTheDocument();
    expect(screen.getByLabelText('Email')).toHaveValue('a@clinic.test');

    await user.click(screen.getByRole('button', { name: 'Send Reset Link' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not send reset link: mail down',
    );
    expect(auth.resetPasswordForEmail).toHaveBeenCalledWith('a@clinic.test', {
      redirectTo: 'http://clinic.test/login',
    });

    await user.click(screen.getByRole('button', { name: 'Send Reset Link' }));
    expect(await screen.findByRole('heading', { name: 'Check your email' })).toBeInTheDocument();
    expect(screen.getByText('a@clinic.test').tagName).toBe('STRONG');
    await user.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(screen.getByLabelText('Email')).toHaveValue('a@clinic.test');
  });

  it.each([
    ['short', 'short', 'Password must be at least 8 characters.'],
    ['longenough1', 'longenough2', 'Passwords do not match.'],
  ])('after a reset link refuses %s / %s', async (first, second, message) => {
    auth.isRecoverySession.mockResolvedValue(true);
    const user = userEvent.setup({ delay: null });
    render(<LoginPage />);
    await screen.findByRole('heading', { name: 'Choose a new password' });
    await user.type(screen.getByLabelText('New password'), first);
    await user.type(screen.getByLabelText('Confirm new password'), second);
    await user.click(screen.getByRole('button', { name: 'Update Password' }));
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(auth.updateUser).not.toHaveBeenCalled();
  });
});
