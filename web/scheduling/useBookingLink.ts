import { useEffect, useRef, useState } from 'react';
import { ensureClinicSlug } from './ensureClinicSlug';

const COPIED_MS = 2500;

/** The hosted web client's address: a build setting, else the page's own origin. */
function siteAddress(): string {
  const configured = String(import.meta.env.VITE_PUBLIC_SITE_URL ?? '').trim();
  return (configured || window.location.origin).replace(/\/+$/, '');
}

export function bookingUrl(slug: string): string {
  return `${siteAddress()}/book/${encodeURIComponent(slug)}`;
}

/** Copies the clinic's public booking link, giving the clinic a slug first when it has none. */
export function useBookingLink(
  clinicId: string | null,
  slug: string,
  setSlug: (slug: string) => void,
  showToast: (message: string, type?: string) => void,
) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const copy = async () => {
    let found = slug;
    if (!found && clinicId) {
      found = await ensureClinicSlug(clinicId);
      if (found) setSlug(found);
    }
    if (!found) {
      showToast(
        'Could not find your clinic to generate a booking link. Please try again.',
        'error',
      );
      return;
    }
    const link = bookingUrl(found);
    try {
      if (!navigator.clipboard) throw new Error('No clipboard in this browser.');
      await navigator.clipboard.writeText(link);
    } catch (failure) {
      console.error('Could not copy the booking link:', failure);
      showToast(`Could not copy automatically. Your booking link: ${link}`, 'error');
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return { copied, copy };
}
