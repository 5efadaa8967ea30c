import { useEffect, useRef, useState } from 'react';

export const SPLASH_STORAGE_KEY = 'splash_shown';
const SPLASH_VIDEO = '/assets/video/veltrano-logo-loading.webm';
/** The splash never holds the window longer than this, whatever the video does. */
const SPLASH_LIMIT_MS = 7000;

function splashPlayed(): boolean {
  try {
    return sessionStorage.getItem(SPLASH_STORAGE_KEY) === '1';
  } catch {
    return true;
  }
}

/** The logo animation, once per browser session. */
export function LogoSplash() {
  const [showing, setShowing] = useState(() => !splashPlayed());
  const video = useRef<HTMLVideoElement>(null);

  const end = () => {
    try {
      sessionStorage.setItem(SPLASH_STORAGE_KEY, '1');
    } catch (cause) {
      console.error('The splash could not be marked as played:', cause);
    }
    setShowing(false);
  };

  useEffect(() => {
    if (!showing) return;
    const timer = setTimeout(end, SPLASH_LIMIT_MS);
    // A browser may refuse to play on its own; the time limit still ends the splash then.
    video.current?.play()?.catch(() => undefined);
    return () => clearTimeout(timer);
  }, [showing]);

  if (!showing) return null;
  return (
    <div
      data-testid="logo-splash"
      className="fixed inset-0 z-[100] flex items-center justify-center bg-white"
    >
      <video
        ref={video}
        src={SPLASH_VIDEO}
        muted
        playsInline
        autoPlay
        onEnded={end}
        onError={end}
        className="h-48 w-48 object-contain"
      />
    </div>
  );
}
