import { useCallback, useRef, useState } from 'react';
import type { BackendResult } from '../foundation/backend/types';
import {
  loadCasePapers,
  loadImaging,
  loadPatientConsentLinks,
  loadPatientDocuments,
  loadPatientInvoices,
  loadPatientPrescriptions,
} from './profileData';
import type { DocumentRow, ImagingRow, PatientConsentLink } from './profileFiles';
import type { ProfileCasePaper, ProfileInvoice, ProfilePrescription } from './profileRecords';

export interface ProfileLists {
  casePapers: ProfileCasePaper[];
  invoices: ProfileInvoice[];
  prescriptions: ProfilePrescription[];
  imaging: ImagingRow[];
  documents: DocumentRow[];
  consentLinks: PatientConsentLink[];
}

type ListKey = keyof ProfileLists;
/** The lists whose last read failed: shown as such, never as an empty list. */
export type ProfileFailed = Partial<Record<ListKey, boolean>>;
export type ProfileLoading = Record<Exclude<ListKey, 'consentLinks'>, boolean>;
type Loading = ProfileLoading;

const EMPTY: ProfileLists = {
  casePapers: [],
  invoices: [],
  prescriptions: [],
  imaging: [],
  documents: [],
  consentLinks: [],
};
const IDLE: Loading = {
  casePapers: false,
  invoices: false,
  prescriptions: false,
  imaging: false,
  documents: false,
};

const READS: Record<ListKey, (patientId: string) => PromiseLike<BackendResult<unknown[]>>> = {
  casePapers: loadCasePapers,
  invoices: loadPatientInvoices,
  prescriptions: loadPatientPrescriptions,
  imaging: loadImaging,
  documents: loadPatientDocuments,
  consentLinks: loadPatientConsentLinks,
};

/**
 * The six lists of the patient shown. Each answer is kept only while the patient it was asked
 * for is still the one shown, so one patient's file never shows another's rows.
 */
export function useProfileLists() {
  const [lists, setLists] = useState<ProfileLists>(EMPTY);
  const [loading, setLoading] = useState<Loading>(IDLE);
  const [failed, setFailed] = useState<ProfileFailed>({});
  const shown = useRef<string | null>(null);
  // The newest read of each list: an older answer that arrives late never replaces it.
  const latest = useRef<Partial<Record<ListKey, number>>>({});
  const reads = useRef(0);

  const reload = useCallback(async (patientId: string, only?: ListKey) => {
    // One list read again after a write (an upload, a delete) belongs to the patient it was
    // made for; once another patient is shown it is not read at all.
    if (only && shown.current !== patientId) return;
    if (shown.current !== patientId) {
      setLists(EMPTY);
      setFailed({});
    }
    shown.current = patientId;
    const keys = only ? [only] : (Object.keys(READS) as ListKey[]);
    reads.current += 1;
    const read = reads.current;
    for (const key of keys) latest.current[key] = read;
    setLoading((current) => {
      const next = { ...current };
      for (const key of keys) if (key !== 'consentLinks') next[key] = true;
      return next;
    });
    await Promise.all(
      keys.map(async (key) => {
        const { data, error } = await READS[key](patientId);
        if (shown.current !== patientId || latest.current[key] !== read) return;
        setLists((current) => ({ ...current, [key]: error ? [] : (data ?? []) }));
        setFailed((current) => ({ ...current, [key]: !!error }));
        if (key !== 'consentLinks') setLoading((current) => ({ ...current, [key]: false }));
      }),
    );
  }, []);

  const forget = useCallback(() => {
    shown.current = null;
    setLists(EMPTY);
    setLoading(IDLE);
    setFailed({});
  }, []);

  return { lists, loading, failed, reload, forget };
}
