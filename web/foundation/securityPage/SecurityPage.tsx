import { useCallback, useEffect, useRef, useState } from 'react';
import { loadOtpWidget } from '../onboarding/otpWidget';
import { fetchClinicSettings, type ClinicSettingsRow } from '../security/masterPassword';
import { SectionLoader } from '../ui/Spinner';
import { EmailCard } from './EmailCard';
import { MasterPasswordCard } from './MasterPasswordCard';
import { PhoneCard } from './PhoneCard';

/**
 * The clinic's recovery phone and e-mail and its master password. Every code is checked by
 * the backend, which alone writes what a code confirms; the page re-reads the row after.
 */
export function SecurityPage() {
  const [row, setRow] = useState<ClinicSettingsRow | null>(null);
  const [reading, setReading] = useState(true);
  // Only the newest read may land.
  const readNumber = useRef(0);

  const read = useCallback(async () => {
    readNumber.current += 1;
    const mine = readNumber.current;
    setReading(true);
    const { data, error } = await fetchClinicSettings();
    if (mine !== readNumber.current) return;
    if (error) console.error('The clinic settings could not be read:', error.message);
    setRow(error ? null : data);
    setReading(false);
  }, []);

  useEffect(() => {
    void read();
    loadOtpWidget().catch((failure: unknown) =>
      console.error('The verification widget is not available:', failure),
    );
  }, [read]);

  const reload = () => void read();

  if (reading) {
    return <SectionLoader />;
  }
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5">
      <div>
        <h2 className="text-xl font-bold text-ink dark:text-white">Security</h2>
        <p className="mt-1 text-sm text-ink-muted">
          Your recovery phone and email. We use these for account recovery and to confirm sensitive
          actions, so keep them verified.
        </p>
      </div>
      <PhoneCard row={row} onSaved={reload} />
      <EmailCard row={row} onSaved={reload} />
      <MasterPasswordCard row={row} onSaved={reload} />
    </div>
  );
}
