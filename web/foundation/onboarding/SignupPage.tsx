import { useState } from 'react';
import { ClinicOnboardingWizard } from './ClinicOnboardingWizard';
import { SignupAccountForm } from './SignupAccountForm';
import type { AccountDetails } from './signupRules';

/** "/signup": the account form, then the clinic wizard; leaving the wizard starts afresh. */
export function SignupPage() {
  const [account, setAccount] = useState<AccountDetails | null>(null);
  // A new key gives a fresh, empty account form after the wizard's back.
  const [formRound, setFormRound] = useState(0);

  if (account) {
    return (
      <ClinicOnboardingWizard
        authDetails={account}
        onBack={() => {
          setAccount(null);
          setFormRound((round) => round + 1);
        }}
      />
    );
  }
  return <SignupAccountForm key={formRound} onContinue={setAccount} />;
}
