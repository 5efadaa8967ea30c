import { LifeBuoy, Mail, Phone } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { WhatsAppIcon } from '../ui/BrandLogos';
import { SUPPORT_CONTACTS, whatsappChatUrl } from './links';
import { usePressOutside } from './usePressOutside';

const SUPPORT_CHAT_TEXT = 'Hi Veltrano support team, I need help with the app.';

/** The header's way to reach the product's support team. */
export function SupportPopover() {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  usePressOutside(box, open, close);

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title="Talk to support"
        aria-label="Talk to support"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="relative rounded-full p-2 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800"
      >
        <LifeBuoy aria-hidden="true" className="h-5 w-5" />
        <span className="absolute top-1.5 right-1.5 h-2 w-2 rounded-full bg-green-500" />
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Talk to Support"
          className="absolute right-0 z-40 mt-2 w-72 rounded-xl border border-gray-200 bg-white p-4 shadow-xl dark:border-slate-700 dark:bg-slate-900"
        >
          <p className="font-semibold text-ink dark:text-white">Talk to Support</p>
          <p className="mt-1 text-sm text-ink-muted">
            We're here to help with any error, setting up your clinic, or anything you're stuck on.
          </p>
          <div className="mt-3 space-y-2 text-sm">
            <a
              href={whatsappChatUrl(SUPPORT_CONTACTS.whatsapp, SUPPORT_CHAT_TEXT)}
              target="_blank"
              rel="noopener noreferrer"
              className="flex items-center gap-2 rounded-lg bg-green-700 px-3 py-2 font-medium text-white hover:bg-green-800"
            >
              <WhatsAppIcon className="h-4 w-4" /> Chat with Veltrano
            </a>
            <div className="flex gap-2">
              <a
                href={`tel:${SUPPORT_CONTACTS.phone}`}
                className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-gray-200 px-3 py-2 text-ink hover:bg-gray-50 dark:text-white"
              >
                <Phone aria-hidden="true" className="h-4 w-4" /> Call
              </a>
              <a
                href={`mailto:${SUPPORT_CONTACTS.email}`}
                className="flex flex-1 items-center justify-center gap-1 rounded-lg border border-gray-200 px-3 py-2 text-ink hover:bg-gray-50 dark:text-white"
              >
                <Mail aria-hidden="true" className="h-4 w-4" /> Email
              </a>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
