import { useEffect, useState } from 'react';
import {
  dismissOnboarding,
  fetchClinicSettings,
  hasMasterPassword,
  MASTER_PASSWORD_SESSION_KEY,
  type ClinicSettingsRow,
} from '../../foundation/security/masterPassword';

function markVerified(): void {
  window.sessionStorage.setItem(MASTER_PASSWORD_SESSION_KEY, '1');
}

/**
 * The dashboard's master-password gate: the lock once per browser session for a clinic
 * with a master password, the offer to set one for a clinic without.
 */
export function useMasterPasswordGate() {
  const [row, setRow] = useState<ClinicSettingsRow | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [lockOpen, setLockOpen] = useState(false);
  const [setupOpen, setSetupOpen] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  const [turn, setTurn] = useState(0);
  // A tab that passed the gate meets no lock again this browser session, whatever the row
  // says: its figures need not wait for the row to be read.
  const [passedBefore] = useState(
    () => window.sessionStorage.getItem(MASTER_PASSWORD_SESSION_KEY) === '1',
  );

  useEffect(() => {
    let active = true;
    setFailed(null);
    void fetchClinicSettings().then(({ data, error }) => {
      if (!active) return;
      if (error) {
        // A tab that passed before meets no lock whatever the row says; any other waits for
        // the row, as a failed read is no proof that the clinic has no master password.
        if (passedBefore) setLoaded(true);
        else setFailed(error.message);
        return;
      }
      const settings = data;
      setRow(settings);
      setLoaded(true);
      if (hasMasterPassword(settings)) {
        if (window.sessionStorage.getItem(MASTER_PASSWORD_SESSION_KEY) !== '1') {
          setLockOpen(true);
          return;
        }
      } else if (settings) {
        setSetupOpen(true);
      }
      markVerified();
    });
    return () => {
      active = false;
    };
  }, [turn, passedBefore]);

  /** Reads the row again after a failed read. */
  const retry = () => setTurn((current) => current + 1);

  const unlock = () => {
    markVerified();
    setLockOpen(false);
  };

  const closeSetup = () => {
    if (row) {
      void dismissOnboarding(row.id).then(({ error }) => {
        if (error) console.error('Could not note the set-up dialog as dismissed:', error.message);
      });
      setRow({ ...row, onboarding_dismissed: true });
    }
    setSetupOpen(false);
  };

  /** The clinic now has a master password; the caller goes on to the set-up checklist. */
  const passwordSet = () => {
    if (row) setRow({ ...row, master_password_set: true, master_password_hash: 'set' });
    setSetupOpen(false);
    markVerified();
  };

  /** The figures may be shown: the gate has decided and the lock is not up. */
  const unlocked = loaded && !lockOpen;
  /**
   * The figures may be read: unlocked, or not yet decided in a tab that passed the gate
   * before, so that they are read beside the row instead of after it.
   */
  const mayRead = (loaded || passedBefore) && !lockOpen;

  return {
    row,
    loaded,
    failed,
    retry,
    lockOpen,
    unlocked,
    mayRead,
    setupOpen,
    unlock,
    closeSetup,
    passwordSet,
  };
}
