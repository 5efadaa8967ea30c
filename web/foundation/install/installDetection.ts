export const INSTALL_BANNER_DISMISSED_KEY = 'veltrano_install_banner_dismissed';

/** Running as an installed application: the standalone display mode, or Safari's flag. */
export function runsInstalled(win: Window = window): boolean {
  const legacy = (win.navigator as Navigator & { standalone?: boolean }).standalone === true;
  return win.matchMedia?.('(display-mode: standalone)').matches === true || legacy;
}

/** iPhone, iPad and iPod install only by hand, through the share menu. */
export function isAppleHandheld(userAgent: string): boolean {
  return /iphone|ipad|ipod/i.test(userAgent);
}

export function bannerDismissed(storage: Storage = localStorage): boolean {
  return storage.getItem(INSTALL_BANNER_DISMISSED_KEY) === '1';
}
