import { LogIn } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { createPortal } from 'react-dom';
import { backendClient } from '../backend/backendClient';
import { SESSION_ENDED_MESSAGE } from '../backend/authClient';
import { Spinner } from '../ui/Spinner';
import { useEscapeToClose } from '../ui/useEscapeToClose';
import { ErrorBox } from '../onboarding/ErrorBox';
import { PRIMARY_BUTTON, TextField } from './authForm';

/**
 * Offered over the page once the server has ended the session. The page underneath stays as
 * it was, typing included, but out of reach until someone signs in: the same user carries on
 * where they were, anyone else starts afresh on their own start page.
 */
export function SessionEndedPrompt({
  userId,
  email: endedEmail,
}: {
  userId: string;
  email: string;
}) {
  const [email, setEmail] = useState(endedEmail);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  // Escape must not reach the layers of the page underneath.
  useEscapeToClose(() => {});

  // Everything else on the page, dialogs included, is out of reach meanwhile.
  useEffect(() => {
    const own = root.current;
    const others = [...document.body.children].filter(
      (element): element is HTMLElement =>
        element instanceof HTMLElement && element !== own && !element.inert,
    );
    for (const element of others) element.inert = true;
    passwordField.current?.focus();
    return () => {
      for (const element of others) element.inert = false;
    };
  }, []);

  const signIn = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    const { data, error: failure } = await backendClient.auth.signInWithPassword({
      email,
      password,
    });
    if (failure || !data) {
      setBusy(false);
      setError('Invalid email or password.');
      return;
    }
    // Someone else's start page, fresh: nothing of the previous user's screens is kept.
    if (data.user.id !== userId) window.location.assign('/home');
  };

  return createPortal(
    <div ref={root} className="fixed inset-0 z-[100] flex items-center justify-center p-4">
      <div className="absolute inset-0 bg-black/50 backdrop-blur-sm" />
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="session-ended-title"
        aria-describedby="session-ended-text"
        className="relative w-full max-w-md rounded-2xl bg-white p-6 shadow-xl"
      >
        <form onSubmit={signIn} className="flex flex-col gap-4">
          <div className="flex items-center gap-3">
            <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-brand-50 text-brand-700">
              <LogIn aria-hidden="true" className="h-5 w-5" />
            </div>
            <h2 id="session-ended-title" className="text-lg font-semibold text-ink">
              Sign in again
            </h2>
          </div>
          <p id="session-ended-text" className="text-sm text-ink-muted">
            {SESSION_ENDED_MESSAGE}
          </p>
          <ErrorBox error={error} />
          <TextField
            label="Email"
            type="email"
            autoComplete="email"
            value={email}
            onChange={setEmail}
          />
          <TextField
            label="Password"
            inputRef={passwordField}
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={setPassword}
          />
          <button type="submit" disabled={busy} className={PRIMARY_BUTTON}>
            {busy && <Spinner />}
            Sign in
          </button>
        </form>
      </div>
    </div>,
    document.body,
  );
}
