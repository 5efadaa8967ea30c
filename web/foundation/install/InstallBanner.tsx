import { Download, Share, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import {
  INSTALL_BANNER_DISMISSED_KEY,
  bannerDismissed,
  isAppleHandheld,
  runsInstalled,
} from './installDetection';

/** The browser's install offer, kept until the user asks for it. */
interface InstallPromptEvent extends Event {
  prompt(): Promise<void>;
  userChoice: Promise<{ outcome: string }>;
}

const THEME = '#03174f';

/** On phones, offers installing the client: the browser's own prompt, or the share-menu hint. */
export function InstallBanner() {
  const [prompt, setPrompt] = useState<InstallPromptEvent | null>(null);
  const [manualHint, setManualHint] = useState(false);
  const [dismissed, setDismissed] = useState(() => bannerDismissed());
  const installed = runsInstalled();

  useEffect(() => {
    if (installed || dismissed) return;
    const keep = (event: Event) => {
      event.preventDefault();
      setPrompt(event as InstallPromptEvent);
    };
    window.addEventListener('beforeinstallprompt', keep);
    if (isAppleHandheld(navigator.userAgent)) setManualHint(true);
    return () => window.removeEventListener('beforeinstallprompt', keep);
  }, [installed, dismissed]);

  const dismiss = () => {
    localStorage.setItem(INSTALL_BANNER_DISMISSED_KEY, '1');
    setDismissed(true);
  };

  const install = async () => {
    if (!prompt) return;
    await prompt.prompt();
    await prompt.userChoice;
    setPrompt(null);
    dismiss();
  };

  if (dismissed || installed || (!prompt && !manualHint)) return null;
  return (
    <div
      role="region"
      aria-label="Install Veltrano"
      className="fixed inset-x-3 bottom-3 z-[60] rounded-2xl bg-white p-4 pr-10 shadow-2xl md:hidden"
    >
      <button
        type="button"
        aria-label="Dismiss"
        onClick={dismiss}
        className="absolute top-2 right-2 rounded-full p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700"
      >
        <X aria-hidden="true" className="h-4 w-4" />
      </button>
      <div className="flex items-start gap-3">
        {prompt ? (
          <Download aria-hidden="true" className="h-6 w-6 shrink-0" style={{ color: THEME }} />
        ) : (
          <Share aria-hidden="true" className="h-6 w-6 shrink-0" style={{ color: THEME }} />
        )}
        <div className="min-w-0 flex-1">
          <p className="text-sm font-semibold text-gray-900">Install Veltrano</p>
          {prompt ? (
            <>
              <p className="mt-0.5 text-sm text-gray-600">
                Add it to your home screen for quick, full-screen access.
              </p>
              <button
                type="button"
                onClick={() => void install()}
                className="mt-2 rounded-lg px-4 py-1.5 text-sm font-semibold text-white"
                style={{ backgroundColor: THEME }}
              >
                Install
              </button>
            </>
          ) : (
            <p className="mt-0.5 text-sm text-gray-600">
              Tap the Share icon below, then "Add to Home Screen" for quick, full-screen access.
            </p>
          )}
        </div>
      </div>
    </div>
  );
}
