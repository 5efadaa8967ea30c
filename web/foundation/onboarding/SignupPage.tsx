import { useEffect } from 'react';
import { resetBranding } from '../branding/brandTheme';

/** The sign-up route; the account form and the clinic wizard mount here. */
export function SignupPage() {
  useEffect(() => {
    resetBranding();
  }, []);
  return (
    <div className="flex min-h-screen items-center justify-center bg-brand-50 px-4">
      <div className="w-full max-w-md rounded-2xl bg-white p-8 shadow-xl">
        <h1 className="text-2xl font-bold text-ink">Create your clinic account</h1>
      </div>
    </div>
  );
}
