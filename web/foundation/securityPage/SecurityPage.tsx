import { useEffect } from 'react';
import { useRead } from '../backend/useRead';
import { loadOtpWidget } from '../onboarding/otpWidget';
import { readCurrentClinicSettings } from '../security/masterPassword';
import { ReadView } from '../ui/ReadView';
import { EmailCard } from './EmailCard';
import { MasterPasswordCard } from './MasterPasswordCard';
import { PhoneCard } from './PhoneCard';

/**
 * The clinic's recovery phone and e-mail and its master password. Every code is checked by
 * the backend, which alone writes what a code confirms; the page re-reads the row after.
 */
export function SecurityPage() {
  // The cards draw what is set from the row, so they wait for it: a failed read is not "unset".
  const settings = useRead(readCurrentClinicSettings, []);
  const reload = settings.retry;

  useEffect(() => {
    loadOtpWidget().catch((failure: unknown) =>
      console.error('The verification widget is not available:', failure),
    );
  }, []);

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5">
      <div>
        <h2 className="text-xl font-bold text-ink dark:text-white">Security</h2>
        <p className="mt-1 text-sm text-ink-muted">
          Your recovery phone and email. We use these for account recovery and to confirm sensitive
          actions, so keep them verified.
        </p>
      </div>
      <ReadView read={settings} what="the clinic settings">
        {({ row }) => (
          <>
            <PhoneCard row={row} onSaved={reload} />
            <EmailCard row={row} onSaved={reload} />
            <MasterPasswordCard row={row} onSaved={reload} />
          </>
        )}
      </ReadView>
    </div>
  );
}
