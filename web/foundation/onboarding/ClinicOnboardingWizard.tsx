import { useEffect, useRef, useState } from 'react';
import { resetBranding } from '../branding/brandTheme';
import { ClinicStep } from './ClinicStep';
import { createClinicAccount } from './createClinicAccount';
import { LeaveDialog } from './LeaveDialog';
import { PracticeStep } from './PracticeStep';
import { sendSignupCodes, signupCodeAccepted } from './signupCodes';
import type { AccountDetails, ClinicStepValues } from './signupRules';
import { VerifyStep } from './VerifyStep';
import { WizardStepBar } from './WizardStepBar';

export interface ClinicOnboardingWizardProps {
  onBack(): void;
  authDetails: AccountDetails;
}

const RESEND_SECONDS = 60;

interface ClinicFields extends ClinicStepValues {
  country: string;
  mainFocus: string;
  chairs: number;
}

/** A full page load, so that the new clinic's brand and scope are read at start-up. */
function openHome() {
  window.location.assign('/home');
}

/** Keeps the back button from leaving step 3 once the codes are out; `onBack` opens the dialog. */
function useLeaveGuard(active: boolean, onBack: () => void) {
  useEffect(() => {
    if (!active) return;
    window.history.pushState({ onSignupStep3: true }, '', window.location.href);
    window.addEventListener('popstate', onBack);
    return () => window.removeEventListener('popstate', onBack);
  }, [active, onBack]);
}

/** The clinic's details, the practice, then one code to confirm the owner and create it all. */
export function ClinicOnboardingWizard({ onBack, authDetails }: ClinicOnboardingWizardProps) {
  const [step, setStep] = useState(1);
  const [fields, setFields] = useState<ClinicFields>({
    country: 'IN',
    clinicName: '',
    whatsapp: '91',
    hadOtherCharacters: false,
    address: '',
    mainFocus: 'General Dentistry',
    chairs: 1,
  });
  const [code, setCode] = useState('');
  const [codesSent, setCodesSent] = useState(false);
  const [countdown, setCountdown] = useState(0);
  const [sending, setSending] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [leaveOpen, setLeaveOpen] = useState(false);
  const openLeave = useRef(() => setLeaveOpen(true)).current;

  useEffect(() => {
    resetBranding();
  }, []);

  useEffect(() => {
    if (countdown <= 0) return;
    const timer = setTimeout(() => setCountdown((left) => Math.max(0, left - 1)), 1000);
    return () => clearTimeout(timer);
  }, [countdown]);

  useLeaveGuard(step === 3 && codesSent, openLeave);

  const change = (changes: Partial<ClinicFields>) =>
    setFields((current) => ({ ...current, ...changes }));

  const sendCodes = async () => {
    setSending(true);
    setError('');
    const failure = await sendSignupCodes({
      email: authDetails.email,
      phone: fields.whatsapp,
      firstName: authDetails.firstName,
    });
    setSending(false);
    if (failure) {
      setError(failure);
      return;
    }
    setCodesSent(true);
    setCountdown(RESEND_SECONDS);
  };

  const createClinic = () => {
    setError('');
    setStep(3);
    setCodesSent(false);
    setCode('');
    void sendCodes();
  };

  const verify = async () => {
    setError('');
    setBusy(true);
    const accepted = await signupCodeAccepted({
      email: authDetails.email,
      phone: fields.whatsapp,
      code,
    });
    if (!accepted) {
      setError('Incorrect or expired code. Please try again.');
      setBusy(false);
      return;
    }
    const outcome = await createClinicAccount(authDetails, fields);
    setBusy(false);
    if (outcome.kind === 'failed') {
      setError(outcome.message);
      return;
    }
    if (outcome.notice) setError(outcome.notice);
    openHome();
  };

  return (
    <div className="flex min-h-screen flex-col items-center justify-center bg-brand-50 px-4 py-10">
      <img src="/assets/images/veltrano-logo.png" alt="Veltrano" className="mb-8 h-14 w-auto" />
      <div className="w-full max-w-lg rounded-2xl bg-white p-8 shadow-xl">
        <WizardStepBar step={step} />
        {step === 1 && (
          <ClinicStep {...fields} error={error} onChange={change} onContinue={() => setStep(2)} />
        )}
        {step === 2 && (
          <PracticeStep
            mainFocus={fields.mainFocus}
            chairs={fields.chairs}
            error={error}
            onChange={change}
            onBack={() => setStep(1)}
            onCreate={createClinic}
          />
        )}
        {step === 3 && (
          <VerifyStep
            whatsapp={fields.whatsapp}
            email={authDetails.email}
            code={code}
            codesSent={codesSent}
            countdown={countdown}
            sending={sending}
            busy={busy}
            error={error}
            onCodeChange={setCode}
            onChange={() => setStep(1)}
            onResend={() => void sendCodes()}
            onVerify={() => void verify()}
          />
        )}
      </div>
      {leaveOpen && (
        <LeaveDialog
          onStay={() => {
            setLeaveOpen(false);
            window.history.pushState({ onSignupStep3: true }, '', window.location.href);
          }}
          onLeave={() => {
            setLeaveOpen(false);
            onBack();
          }}
        />
      )}
    </div>
  );
}
