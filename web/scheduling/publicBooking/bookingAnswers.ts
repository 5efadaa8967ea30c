// Reads the answers of the booking page's public procedures. Every answer comes from
// outside, so each is checked here and an unusable one reads as "none".
import type { OperatingHours } from '../slotEngine';

export interface BookingClinic {
  clinic_id: string;
  clinic_name: string;
  tagline: string | null;
  phone: string | null;
  logo_url: string | null;
  operating_hours: OperatingHours;
  doctor_count: number;
}

export interface CampaignOffer {
  id: string;
  label: string;
}

export interface BookingCampaign {
  campaign_id: string;
  name: string;
  description: string | null;
  valid_until: string | null;
  offers: CampaignOffer[];
}

export interface CouponAnswer {
  valid: boolean;
  reason: string | null;
}

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A row, or the first row of a list. */
function firstRow(value: unknown): Fields | null {
  const row = Array.isArray(value) ? value[0] : value;
  return isFields(row) ? row : null;
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

function hoursOf(value: unknown): OperatingHours {
  return isFields(value) ? (value as OperatingHours) : null;
}

export function readClinic(answer: unknown): BookingClinic | null {
  const row = Array.isArray(answer) ? firstRow(answer) : null;
  if (!row || typeof row.clinic_id !== 'string' || !row.clinic_id) return null;
  return {
    clinic_id: row.clinic_id,
    clinic_name: typeof row.clinic_name === 'string' ? row.clinic_name : '',
    tagline: text(row.tagline),
    phone: text(row.phone),
    logo_url: text(row.logo_url),
    operating_hours: hoursOf(row.operating_hours),
    doctor_count: typeof row.doctor_count === 'number' ? row.doctor_count : 0,
  };
}

export function readColor(answer: unknown): string | null {
  return typeof answer === 'string' && /^#[0-9a-fA-F]{6}$/.test(answer) ? answer : null;
}

export function readLogo(answer: unknown): string | null {
  return text(answer);
}

export function readAlertPhone(answer: unknown): string | null {
  return typeof answer === 'string' && answer.trim() !== '' ? answer.trim() : null;
}

export function readCampaign(answer: unknown): BookingCampaign | null {
  const row = firstRow(answer);
  if (!row || typeof row.campaign_id !== 'string' || !row.campaign_id) return null;
  const offers = Array.isArray(row.offers)
    ? row.offers
        .filter(isFields)
        .flatMap((offer) =>
          typeof offer.label === 'string'
            ? [{ id: String(offer.id ?? offer.label), label: offer.label }]
            : [],
        )
    : [];
  return {
    campaign_id: row.campaign_id,
    name: typeof row.name === 'string' ? row.name : '',
    description: text(row.description),
    valid_until: text(row.valid_until),
    offers,
  };
}

export function readCouponAnswer(answer: unknown): CouponAnswer {
  const row = firstRow(answer);
  if (!row) return { valid: false, reason: null };
  return { valid: row.valid === true, reason: text(row.reason) };
}
