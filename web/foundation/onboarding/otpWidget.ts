import { backendClient } from '../backend/backendClient';

/**
 * The one-time-password widget for sign-up and the security page: a script that puts its
 * functions on the window, tried from a primary and a fallback address. Pages reach it only
 * through `loadOtpWidget`, `sendOtpCode` and `verifyOtpCode`, so tests can swap it.
 */

type WidgetCallback = (answer: unknown) => void;

export interface WidgetGlobals {
  initSendOTP?: (config: {
    widgetId: string;
    tokenAuth: string;
    exposeMethods: boolean;
    success: WidgetCallback;
    failure: WidgetCallback;
  }) => void;
  sendOtp?: (identifier: string, success: WidgetCallback, failure: WidgetCallback) => void;
  verifyOtp?: (
    code: string,
    success: WidgetCallback,
    failure: WidgetCallback,
    requestId?: string,
  ) => void;
}

export interface OtpWidgetConfig {
  /** Script addresses, tried in order until one loads. */
  scriptUrls: string[];
  widgetId: string;
  tokenAuth: string;
  globals: WidgetGlobals;
  document: Document;
  pollMs?: number;
  readyTimeoutMs?: number;
}

export interface OtpWidget {
  load(): Promise<void>;
  send(identifier: string): Promise<unknown>;
  verify(code: string): Promise<unknown>;
}

const POLL_MS = 100;
const READY_TIMEOUT_MS = 5000;
const NOT_LOADED = 'Widget not loaded yet.';

/** The widget's failures reach callers as errors carrying its own message. */
function widgetError(answer: unknown): Error {
  if (answer instanceof Error) return answer;
  if (answer && typeof answer === 'object') {
    const message = (answer as Record<string, unknown>).message;
    if (typeof message === 'string' && message) return new Error(message);
  }
  if (typeof answer === 'string' && answer) return new Error(answer);
  return new Error('The verification widget refused the request.');
}

function addScript(doc: Document, src: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    script.src = src;
    script.async = true;
    script.onload = () => resolve();
    script.onerror = () => reject(new Error(`Could not load ${src}`));
    doc.head.appendChild(script);
  });
}

export function createOtpWidget(config: OtpWidgetConfig): OtpWidget {
  const { globals } = config;
  const pollMs = config.pollMs ?? POLL_MS;
  const readyTimeoutMs = config.readyTimeoutMs ?? READY_TIMEOUT_MS;
  // One attempt per page load: a failed load stays failed until the page reloads.
  let loading: Promise<void> | null = null;

  const waitForSendOtp = () =>
    new Promise<void>((resolve, reject) => {
      const started = Date.now();
      const look = () => {
        if (typeof globals.sendOtp === 'function') {
          resolve();
        } else if (Date.now() - started >= readyTimeoutMs) {
          reject(new Error('MSG91 widget initialized but sendOtp never became available.'));
        } else {
          setTimeout(look, pollMs);
        }
      };
      look();
    });

  const loadOnce = async () => {
    let loaded = false;
    for (const url of config.scriptUrls) {
      try {
        await addScript(config.document, url);
        loaded = true;
        break;
      } catch (failure) {
        console.error('The verification widget script failed to load:', failure);
      }
    }
    if (!loaded) throw new Error('Could not load MSG91 widget script.');
    const init = globals.initSendOTP;
    if (typeof init !== 'function') {
      throw new Error('MSG91 widget script loaded but initSendOTP is missing.');
    }
    init({
      widgetId: config.widgetId,
      tokenAuth: config.tokenAuth,
      exposeMethods: true,
      success: () => {},
      failure: () => {},
    });
    await waitForSendOtp();
  };

  return {
    load() {
      loading ??= loadOnce();
      return loading;
    },
    send(identifier) {
      const send = globals.sendOtp;
      if (typeof send !== 'function') return Promise.reject(new Error(NOT_LOADED));
      return new Promise((resolve, reject) => {
        send(
          identifier,
          (answer) => {
            console.info('MSG91 sendOtp response:', answer);
            resolve(answer);
          },
          (answer) => reject(widgetError(answer)),
        );
      });
    },
    verify(code) {
      const verify = globals.verifyOtp;
      if (typeof verify !== 'function') return Promise.reject(new Error(NOT_LOADED));
      return new Promise((resolve, reject) => {
        verify(code, resolve, (answer) => reject(widgetError(answer)));
      });
    },
  };
}

interface OtpEnv {
  VITE_OTP_WIDGET_ID?: string;
  VITE_OTP_TOKEN_AUTH?: string;
  VITE_OTP_SCRIPT_URL?: string;
  VITE_OTP_FALLBACK_SCRIPT_URL?: string;
}

const env = import.meta.env as OtpEnv;
const localStandIn = `${backendClient.url}/otp/otp-provider.js`;

/** Build settings; both addresses default to the backend's own stand-in widget. */
export const OTP_SCRIPT_URLS = [
  env.VITE_OTP_SCRIPT_URL || localStandIn,
  env.VITE_OTP_FALLBACK_SCRIPT_URL || localStandIn,
];

const pageWidget = createOtpWidget({
  scriptUrls: OTP_SCRIPT_URLS,
  widgetId: env.VITE_OTP_WIDGET_ID ?? '',
  tokenAuth: env.VITE_OTP_TOKEN_AUTH ?? '',
  globals: window as unknown as WidgetGlobals,
  document,
});

/** Loads and starts the widget; every call answers the same promise. */
export function loadOtpWidget(): Promise<void> {
  return pageWidget.load();
}

/** Sends a WhatsApp code to "91" and 10 digits; answers the widget's reply (it carries the request id). */
export function sendOtpCode(identifier: string): Promise<unknown> {
  return pageWidget.send(identifier);
}

/** Settles when the provider accepts the code; fails with the widget's error otherwise. */
export function verifyOtpCode(code: string): Promise<unknown> {
  return pageWidget.verify(code);
}
