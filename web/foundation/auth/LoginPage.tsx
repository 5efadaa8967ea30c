import { ArrowLeft } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { backendClient } from '../backend/backendClient';
import { resetBranding } from '../branding/brandTheme';
import { Spinner } from '../ui/Spinner';
import { ErrorBox } from '../onboarding/ErrorBox';
import { PRIMARY_BUTTON, TextField } from './authForm';
import { setRememberMe } from './rememberMeStorage';

type Mode = 'login' | 'forgot' | 'forgot-sent' | 'new-password';

const LINK_BUTTON = 'text-sm font-medium text-brand-700 hover:text-brand-900';

const EXPIRED_LINK =
  'This password reset link has expired or was already used. Enter your email to get a new one.';

/** A full page load, so that the next clinic's brand is applied at start-up. */
function openHome() {
  window.location.assign('/home');
}

export function LoginPage() {
  const [mode, setMode] = useState<Mode>('login');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const [remember, setRemember] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    resetBranding();
    let active = true;
    // A password-reset link signs the user in here; let them choose the new password.
    void backendClient.auth.isRecoverySession().then((recovery) => {
      if (active && recovery) setMode('new-password');
    });
    // A used or expired reset link lands here: say so and offer a fresh one.
    void backendClient.auth.cameFromRefusedLink().then((refused) => {
      if (!active || !refused) return;
      setMode('forgot');
      setError(EXPIRED_LINK);
    });
    return () => {
      active = false;
    };
  }, []);

  const switchMode = (next: Mode) => {
    setError('');
    setMode(next);
  };

  const signIn = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    setRememberMe(remember);
    const { error: failure } = await backendClient.auth.signInWithPassword({ email, password });
    if (failure) {
      setBusy(false);
      // Too many sign-ins: the server says from where and for how long.
      setError(failure.status === 429 ? failure.message : 'Invalid email or password.');
      return;
    }
    openHome();
  };

  const requestReset = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    const { error: failure } = await backendClient.auth.resetPasswordForEmail(email, {
      redirectTo: `${window.location.origin}/login`,
    });
    setBusy(false);
    if (failure) {
      setError(`Could not send reset link: ${failure.message}`);
      return;
    }
    setMode('forgot-sent');
  };

  const chooseNewPassword = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    if (newPassword.length < 8) {
      setError('Password must be at least 8 characters.');
      return;
    }
    if (newPassword !== confirmPassword) {
      setError('Passwords do not match.');
      return;
    }
    setBusy(true);
    const { error: failure } = await backendClient.auth.updateUser({ password: newPassword });
    if (failure) {
      setBusy(false);
      setError(`Could not update password: ${failure.message}`);
      return;
    }
    openHome();
  };

  return (
    <main className="flex min-h-screen flex-col items-center justify-center bg-brand-50 px-4 py-10">
      <img src="/assets/images/veltrano-logo.png" alt="Veltrano" className="mb-8 h-14 w-auto" />
      <div className="w-full max-w-md rounded-2xl bg-white p-8 shadow-xl">
        {mode === 'login' && (
          <form onSubmit={signIn} className="flex flex-col gap-4">
            <CardHeading title="Welcome to Veltrano" text="Sign in to manage your clinic." />
            <ErrorBox error={error} />
            <TextField
              label="Email"
              type="email"
              autoComplete="email"
              value={email}
              placeholder="you@clinic.com"
              onChange={setEmail}
            />
            <TextField
              label="Password"
              type="password"
              autoComplete="current-password"
              value={password}
              placeholder="••••••••"
              onChange={setPassword}
            />
            <div className="flex items-center justify-between">
              <label className="flex items-center gap-2 text-sm text-ink">
                <input
                  type="checkbox"
                  checked={remember}
                  onChange={(event) => setRemember(event.target.checked)}
                  className="h-4 w-4 rounded border-gray-300"
                />
                Remember me
              </label>
              <button type="button" className={LINK_BUTTON} onClick={() => switchMode('forgot')}>
                Forgot your password?
              </button>
            </div>
            <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
              {busy && <Spinner />}
              Login
            </button>
            <p className="text-center text-sm text-ink-muted">
              New clinic?{' '}
              <a href="/signup" className={LINK_BUTTON}>
                Create an account
              </a>
            </p>
          </form>
        )}

        {mode === 'forgot' && (
          <form onSubmit={requestReset} className="flex flex-col gap-4">
            <BackButton onClick={() => switchMode('login')} />
            <CardHeading title="Reset your password" text="We'll email you a link to reset it." />
            <ErrorBox error={error} />
            <TextField
              label="Email"
              type="email"
              autoComplete="email"
              value={email}
              placeholder="you@clinic.com"
              onChange={setEmail}
            />
            <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
              {busy && <Spinner />}
              Send Reset Link
            </button>
          </form>
        )}

        {mode === 'forgot-sent' && (
          <div className="flex flex-col gap-4">
            <h1 className="text-2xl font-bold text-ink">Check your email</h1>
            <p className="text-sm text-ink-muted">
              If an account exists for <strong className="text-ink">{email}</strong>, a password
              reset link is on its way.
            </p>
            <button type="button" className={PRIMARY_BUTTON} onClick={() => switchMode('login')}>
              Back to sign in
            </button>
          </div>
        )}

        {mode === 'new-password' && (
          <form onSubmit={chooseNewPassword} className="flex flex-col gap-4">
            <CardHeading
              title="Choose a new password"
              text="You are signed in through your reset link. Set the password you will use from now on."
            />
            <ErrorBox error={error} />
            <TextField
              label="New password"
              type="password"
              autoComplete="new-password"
              value={newPassword}
              onChange={setNewPassword}
            />
            <TextField
              label="Confirm new password"
              type="password"
              autoComplete="new-password"
              value={confirmPassword}
              onChange={setConfirmPassword}
            />
            <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
              {busy && <Spinner />}
              Update Password
            </button>
            <button type="button" className={LINK_BUTTON} onClick={openHome}>
              Skip for now
            </button>
          </form>
        )}
      </div>
    </main>
  );
}

function CardHeading({ title, text }: { title: string; text: string }) {
  return (
    <div>
      <h1 className="text-2xl font-bold text-ink">{title}</h1>
      <p className="mt-1 text-sm text-ink-muted">{text}</p>
    </div>
  );
}

function BackButton({ onClick }: { onClick(): void }) {
  return (
    <button type="button" onClick={onClick} className={`flex items-center gap-1 ${LINK_BUTTON}`}>
      <ArrowLeft aria-hidden="true" className="h-4 w-4" />
      Back to sign in
    </button>
  );
}
