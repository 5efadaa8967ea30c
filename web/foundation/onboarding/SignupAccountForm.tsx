import { useEffect, useId, useState, type FormEvent } from 'react';
import { resetBranding } from '../branding/brandTheme';
import { ErrorBox } from './ErrorBox';
import { accountDetailsProblem, type AccountDetails } from './signupRules';
import { INPUT, LABEL, LINK, PRIMARY_BUTTON } from './signupStyles';

export interface SignupAccountFormProps {
  onContinue(details: AccountDetails): void;
}

/** The person's name, e-mail and password; nothing goes to the backend from here. */
export function SignupAccountForm({ onContinue }: SignupAccountFormProps) {
  const [details, setDetails] = useState<AccountDetails>({
    firstName: '',
    lastName: '',
    email: '',
    password: '',
  });
  const [error, setError] = useState('');
  const ids = useId();

  useEffect(() => {
    resetBranding();
  }, []);

  const change = (field: keyof AccountDetails) => (value: string) =>
    setDetails((current) => ({ ...current, [field]: value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const problem = accountDetailsProblem(details);
    if (problem) {
      setError(problem);
      return;
    }
    setError('');
    onContinue(details);
  };

  const field = (
    key: keyof AccountDetails,
    label: string,
    input: { type: string; placeholder: string; autoComplete: string; minLength?: number },
  ) => (
    <div className="flex flex-1 flex-col gap-1.5">
      <label htmlFor={`${ids}-${key}`} className={LABEL}>
        {label}
      </label>
      <input
        id={`${ids}-${key}`}
        {...input}
        value={details[key]}
        onChange={(event) => change(key)(event.target.value)}
        className={INPUT}
      />
    </div>
  );

  return (
    <div className="flex min-h-screen bg-white">
      {/* The picture is drawn whole on its own blue, so the name, tagline and tooth are never
          cut, whatever the window's shape. */}
      <div className="hidden w-1/2 items-center bg-[linear-gradient(135deg,#03174f,#0736bb)] lg:flex">
        <img
          src="/assets/images/veltrano-hero.png"
          alt=""
          className="h-auto w-full object-contain"
        />
      </div>
      <div className="flex flex-1 items-center justify-center px-4 py-10">
        <form onSubmit={submit} noValidate className="flex w-full max-w-md flex-col gap-4">
          <div>
            <h1 className="text-2xl font-bold text-ink">Create your account</h1>
            <p className="mt-1 text-sm text-ink-muted">Start managing your clinic efficiently</p>
          </div>
          <div className="flex gap-3">
            {field('firstName', 'First Name', {
              type: 'text',
              placeholder: 'Asha',
              autoComplete: 'given-name',
            })}
            {field('lastName', 'Last Name', {
              type: 'text',
              placeholder: 'Rao',
              autoComplete: 'family-name',
            })}
          </div>
          {field('email', 'Email address', {
            type: 'email',
            placeholder: 'Enter your email',
            autoComplete: 'email',
          })}
          {field('password', 'Password', {
            type: 'password',
            placeholder: 'Create a password',
            autoComplete: 'new-password',
            minLength: 6,
          })}
          <ErrorBox error={error} />
          <button type="submit" className={PRIMARY_BUTTON}>
            Create account
          </button>
          <p className="text-center text-sm text-ink-muted">
            Already have an account?{' '}
            <a href="/login" className={LINK}>
              Sign in
            </a>
          </p>
        </form>
      </div>
    </div>
  );
}
