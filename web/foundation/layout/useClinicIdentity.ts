import { useEffect, useState } from 'react';
import { backendClient } from '../backend/backendClient';

export interface ClinicIdentity {
  logoUrl: string;
  name: string;
  phone: string;
  address: string;
  locationLink: string;
}

interface IdentityRow {
  logo_url: string | null;
  clinic_name: string | null;
  phone: string | null;
  address: string | null;
  location_link: string | null;
}

const EMPTY: ClinicIdentity = { logoUrl: '', name: '', phone: '', address: '', locationLink: '' };

/** Only non-empty stored values replace what is shown. */
function merge(shown: ClinicIdentity, row: IdentityRow): ClinicIdentity {
  return {
    logoUrl: row.logo_url || shown.logoUrl,
    name: row.clinic_name || shown.name,
    phone: row.phone || shown.phone,
    address: row.address || shown.address,
    locationLink: row.location_link || shown.locationLink,
  };
}

/**
 * The current clinic's name, logo and contact details from its settings row; while the
 * clinic is unknown, the first row the backend gives. A failed read changes nothing shown.
 */
export function useClinicIdentity(clinicId: string | null): ClinicIdentity {
  const [identity, setIdentity] = useState<ClinicIdentity>(EMPTY);

  useEffect(() => {
    let active = true;
    let query = backendClient
      .from<IdentityRow>('clinic_settings')
      .select('logo_url, clinic_name, phone, address, location_link');
    if (clinicId) query = query.eq('clinic_id', clinicId);
    void query
      .limit(1)
      .maybeSingle()
      .then(({ data, error }) => {
        if (error) console.error('Could not read the clinic details:', error.message);
        if (active && data) setIdentity((shown) => merge(shown, data));
      });
    return () => {
      active = false;
    };
  }, [clinicId]);

  return identity;
}
