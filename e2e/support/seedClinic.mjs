// Clinics the browser tests seed through the backend: one open for online booking with a
// doctor and a coupon campaign, and a doctor with a priced procedure.
import { api } from '../tests/fixtures.mjs';

const WEEK = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

/**
 * Opens the owner's clinic for booking at /book/<slug>, every day from 09:00 to `close`, with
 * the doctor "Dr. Kiran" and an active "Privilege Card" campaign offering `offers` and
 * holding the coupon `codes`. Answers the campaign's id.
 */
export async function seedBookingClinic(
  server,
  owner,
  { slug, tagline, close = '18:00', offers = [], codes = [] },
) {
  const { token, clinicId } = owner;
  await api(server, 'PATCH', `/rest/v1/clinics?id=eq.${clinicId}`, { token, body: { slug } });
  const day = { open: '09:00', close, closed: false };
  await api(server, 'PATCH', `/rest/v1/clinic_settings?id=eq.${owner.settingsId}`, {
    token,
    body: { tagline, operating_hours: Object.fromEntries(WEEK.map((name) => [name, day])) },
  });
  await api(server, 'POST', '/rest/v1/doctors', {
    token,
    body: { clinic_id: clinicId, name: 'Dr. Kiran' },
  });
  return seedCouponCampaign(server, owner, { offers, codes });
}

/** An active "Privilege Card" campaign with the offers and coupon codes; answers its id. */
export async function seedCouponCampaign(server, owner, { offers = [], codes = [] }) {
  const { token, clinicId } = owner;
  const [campaign] = await api(server, 'POST', '/rest/v1/offer_campaigns?select=id', {
    token,
    prefer: 'return=representation',
    body: { clinic_id: clinicId, name: 'Privilege Card', is_active: true },
  });
  if (offers.length) {
    await api(server, 'POST', '/rest/v1/offer_campaign_items', {
      token,
      body: offers.map((label, index) => ({ campaign_id: campaign.id, label, sort_order: index })),
    });
  }
  if (codes.length) {
    await api(server, 'POST', '/rest/v1/privilege_coupons', {
      token,
      body: codes.map((code) => ({ campaign_id: campaign.id, code })),
    });
  }
  return campaign.id;
}

/** The doctor "Dr. Arjun Menon" and the procedure "Root Canal" at ₹4,500 on the price list. */
export async function seedDoctorAndProcedure(server, owner) {
  const { token, clinicId } = owner;
  await api(server, 'POST', '/rest/v1/doctors', {
    token,
    body: { clinic_id: clinicId, name: 'Dr. Arjun Menon', specialization: 'Endodontics' },
  });
  await api(server, 'POST', '/rest/v1/procedures', {
    token,
    body: { name: 'Root Canal', price: 4500 },
  });
}
