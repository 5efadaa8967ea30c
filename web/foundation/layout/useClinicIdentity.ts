import { useMemo } from 'react';
import { useSession } from '../auth/session';
import type { Row } from '../backend/types';

export interface ClinicIdentity {
  logoUrl: string;
  name: string;
  phone: string;
  address: string;
  locationLink: string;
}

const EMPTY: ClinicIdentity = { logoUrl: '', name: '', phone: '', address: '', locationLink: '' };

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function identityOf(row: Row): ClinicIdentity {
  return {
    logoUrl: text(row.logo_url),
    name: text(row.clinic_name),
    phone: text(row.phone),
    address: text(row.address),
    locationLink: text(row.location_link),
  };
}

/**
 * The current clinic's name, logo and contact details, from the settings row the session
 * read; empty while it is unknown.
 */
export function useClinicIdentity(): ClinicIdentity {
  const settings = useSession().facts?.settings ?? null;
  return useMemo(() => (settings ? identityOf(settings) : EMPTY), [settings]);
}
