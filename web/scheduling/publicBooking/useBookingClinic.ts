import { useEffect, useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import {
  readAlertPhone,
  readCampaign,
  readClinic,
  readColor,
  readLogo,
  type BookingCampaign,
  type BookingClinic,
} from './bookingAnswers';

export interface BookingClinicState {
  loading: boolean;
  clinic: BookingClinic | null;
  /** The page's message when the link leads nowhere. */
  error: string | null;
  color: string | null;
  logo: string | null;
  alertPhone: string | null;
  campaign: BookingCampaign | null;
}

export const INACTIVE_LINK_MESSAGE =
  'This booking link is no longer active. Please contact the clinic directly.';

const LOADING: BookingClinicState = {
  loading: true,
  clinic: null,
  error: null,
  color: null,
  logo: null,
  alertPhone: null,
  campaign: null,
};

async function loadBookingClinic(slug: string): Promise<BookingClinicState> {
  const args = { p_slug: slug };
  const [info, color, logo, campaign, alertPhone] = await Promise.all([
    backendClient.rpc('get_clinic_booking_info', args),
    backendClient.rpc('get_clinic_booking_color', args),
    backendClient.rpc('get_clinic_booking_logo', args),
    backendClient.rpc('get_active_offer_campaign', args),
    backendClient.rpc('get_clinic_booking_alert_phone', args),
  ]);
  const clinic = info.error ? null : readClinic(info.data);
  // The colour, logo, campaign and alert phone are optional: a failure leaves them out.
  return {
    loading: false,
    clinic,
    error: clinic ? null : INACTIVE_LINK_MESSAGE,
    color: color.error ? null : readColor(color.data),
    logo: logo.error ? null : readLogo(logo.data),
    alertPhone: alertPhone.error ? null : readAlertPhone(alertPhone.data),
    campaign: campaign.error ? null : readCampaign(campaign.data),
  };
}

/** The clinic behind a booking slug, read again whenever the slug changes. */
export function useBookingClinic(slug: string): BookingClinicState {
  const [loaded, setLoaded] = useState<{ slug: string; state: BookingClinicState } | null>(null);

  useEffect(() => {
    let current = true;
    void loadBookingClinic(slug).then((state) => {
      if (current) setLoaded({ slug, state });
    });
    return () => {
      current = false;
    };
  }, [slug]);

  return loaded?.slug === slug ? loaded.state : LOADING;
}
