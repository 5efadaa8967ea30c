import { clickToChatNumber } from '../notifications/clickToChat';

interface LinkEnv {
  VITE_WHATSAPP_CHAT_URL?: string;
  VITE_MAPS_URL?: string;
  VITE_SUPPORT_WHATSAPP?: string;
  VITE_SUPPORT_PHONE?: string;
  VITE_SUPPORT_EMAIL?: string;
  VITE_PRODUCT_SITE_URL?: string;
}

const env = import.meta.env as LinkEnv;

/** Outside addresses, as build settings. */
const WHATSAPP_CHAT_URL = (env.VITE_WHATSAPP_CHAT_URL || 'https://wa.me').replace(/\/+$/, '');
const MAPS_URL = (env.VITE_MAPS_URL || 'https://www.google.com/').replace(/\/*$/, '/');

/** The product's own support contacts and web site, as build settings. */
export const SUPPORT_CONTACTS = {
  whatsapp: env.VITE_SUPPORT_WHATSAPP || '918000000000',
  phone: env.VITE_SUPPORT_PHONE || '+918000000000',
  email: env.VITE_SUPPORT_EMAIL || 'support@veltrano.app',
  site: env.VITE_PRODUCT_SITE_URL || 'https://veltrano.app',
};

/** A WhatsApp click-to-chat link to the phone, country code included, with a prepared text. */
export function whatsappChatUrl(phone: string, text: string): string {
  return `${WHATSAPP_CHAT_URL}/${clickToChatNumber(phone)}?text=${encodeURIComponent(text)}`;
}

/** A Google Maps search for the address. */
export function mapsSearchUrl(address: string): string {
  return `${MAPS_URL}maps/search/?api=1&query=${encodeURIComponent(address)}`;
}

/** A stored HH:MM time on the 12-hour clock ("9:05 AM", 00:30 as "12:30 AM"); empty stays empty. */
export function formatTime12h(time: string | null | undefined): string {
  if (!time) return '';
  const [hourText, minutes = '00'] = time.split(':');
  const hour = Number(hourText);
  const minute = Number(minutes.slice(0, 2));
  // A time of another shape is shown as stored, never as a clock time it is not.
  if (!Number.isInteger(hour) || hour < 0 || hour > 23) return time;
  if (!Number.isInteger(minute) || minute < 0 || minute > 59) return time;
  const suffix = hour >= 12 ? 'PM' : 'AM';
  const shown = hour % 12 === 0 ? 12 : hour % 12;
  return `${shown}:${minutes.slice(0, 2)} ${suffix}`;
}

/** Today's calendar date in UTC as YYYY-MM-DD. */
export function todayUtcKey(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}
