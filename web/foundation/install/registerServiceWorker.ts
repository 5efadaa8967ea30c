/**
 * Registers "/sw.js" once the page has loaded. The client works without it, so a refusal
 * is only logged.
 */
export function registerServiceWorker(win: Window = window): void {
  const container = win.navigator.serviceWorker;
  if (!container) return;
  const register = () => {
    container.register('/sw.js').catch((failure: unknown) => {
      console.error('The service worker could not be registered:', failure);
    });
  };
  if (win.document.readyState === 'complete') register();
  else win.addEventListener('load', register, { once: true });
}
