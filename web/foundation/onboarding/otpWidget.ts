import { backendClient } from '../backend/backendClient';

/**
 * The one-time-password widget (a script that puts its functions on the window), for
 * sign-up, the security page and the master-password set-up. Pages reach it only through
 * the functions at the foot of this module, so tests can swap it.
 */

/** The id of the script element `attachOtpWidgetScript` adds. */
export const OTP_SCRIPT_ELEMENT_ID = 'msg91-otp-script';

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
  /** Adds the first script once, as the element `OTP_SCRIPT_ELEMENT_ID`; `onReady` runs once it has loaded. */
  attach(onReady: () => void): void;
  /** Whether the script has put the widget's initialiser on the page. */
  canStart(): boolean;
  /** Starts the widget with the given callbacks; false when its initialiser is missing. */
  start(success: WidgetCallback, failure: WidgetCallback): boolean;
  load(): Promise<void>;
  send(identifier: string): Promise<unknown>;
  verify(code: string): Promise<unknown>;
}

const POLL_MS = 100;
const READY_TIMEOUT_MS = 5000;

/** What `send` and `verify` fail with while the widget's methods are missing. */
export class OtpWidgetNotLoadedError extends Error {
  constructor() {
    super('Widget not loaded yet.');
    this.name = 'OtpWidgetNotLoadedError';
  }
}

/** The provider's refusal as the widget answered it, with its reason when it gave one. */
class OtpRefusal extends Error {
  readonly reason: string | null;
  constructor(reason: string | null) {
    super(reason ?? 'The verification widget refused the request.');
    this.reason = reason;
    this.name = 'OtpRefusal';
  }
}

/** The widget's failures reach callers as errors carrying its own message. */
function widgetError(answer: unknown): Error {
  if (answer instanceof Error) return answer;
  if (answer && typeof answer === 'object') {
    const message = (answer as Record<string, unknown>).message;
    if (typeof message === 'string' && message.trim()) return new OtpRefusal(message.trim());
  }
  if (typeof answer === 'string' && answer.trim()) return new OtpRefusal(answer.trim());
  return new OtpRefusal(null);
}

/**
 * What a failed send tells the user: the provider's own reason (such as waiting a minute
 * before the next code) when it gave one, else `fallback`.
 */
export function otpFailureMessage(failure: unknown, fallback: string): string {
  return failure instanceof OtpRefusal && failure.reason ? failure.reason : fallback;
}

function addScript(doc: Document, src: string, id?: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const script = doc.createElement('script');
    if (id) script.id = id;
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

  const start = (success: WidgetCallback, failure: WidgetCallback) => {
    const init = globals.initSendOTP;
    if (typeof init !== 'function') return false;
    init({
      widgetId: config.widgetId,
      tokenAuth: config.tokenAuth,
      exposeMethods: true,
      success,
      failure,
    });
    return true;
  };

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
    if (
      !start(
        () => {},
        () => {},
      )
    ) {
      throw new Error('MSG91 widget script loaded but initSendOTP is missing.');
    }
    await waitForSendOtp();
  };

  return {
    attach(onReady) {
      if (config.document.getElementById(OTP_SCRIPT_ELEMENT_ID)) {
        onReady();
        return;
      }
      addScript(config.document, config.scriptUrls[0], OTP_SCRIPT_ELEMENT_ID).then(
        onReady,
        (failure) => console.error('The verification widget could not be loaded:', failure),
      );
    },
    canStart: () => typeof globals.initSendOTP === 'function',
    start,
    load() {
      loading ??= loadOnce();
      return loading;
    },
    send(identifier) {
      const send = globals.sendOtp;
      if (typeof send !== 'function') return Promise.reject(new OtpWidgetNotLoadedError());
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
      if (typeof verify !== 'function') return Promise.reject(new OtpWidgetNotLoadedError());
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

let pageWidget: OtpWidget | null = null;

/** The page's widget, made on first use; both addresses default to the backend's own stand-in. */
function page(): OtpWidget {
  if (pageWidget) return pageWidget;
  const env = import.meta.env as OtpEnv;
  const localStandIn = `${backendClient.url}/otp/otp-provider.js`;
  pageWidget = createOtpWidget({
    scriptUrls: [
      env.VITE_OTP_SCRIPT_URL || localStandIn,
      env.VITE_OTP_FALLBACK_SCRIPT_URL || localStandIn,
    ],
    widgetId: env.VITE_OTP_WIDGET_ID ?? '',
    tokenAuth: env.VITE_OTP_TOKEN_AUTH ?? '',
    globals: window as unknown as WidgetGlobals,
    document,
  });
  return pageWidget;
}

/** Loads and starts the widget; every call answers the same promise. */
export function loadOtpWidget(): Promise<void> {
  return page().load();
}

/** Sends a WhatsApp code to "91" and 10 digits; answers the widget's reply (it carries the request id). */
export function sendOtpCode(identifier: string): Promise<unknown> {
  return page().send(identifier);
}

/** Settles when the provider accepts the code; fails with the widget's error otherwise. */
export function verifyOtpCode(code: string): Promise<unknown> {
  return page().verify(code);
}

/** Adds the widget's first script to the page once; `onReady` runs when it has loaded or was already there. */
export function attachOtpWidgetScript(onReady: () => void): void {
  page().attach(onReady);
}

export function otpWidgetCanStart(): boolean {
  return page().canStart();
}

/** Starts the widget with callbacks of the caller's own; false when its script has not set it up. */
export function startOtpWidget(success: WidgetCallback, failure: WidgetCallback): boolean {
  return page().start(success, failure);
}

/** The request id a widget answer carries, when it carries one. */
export function requestIdOf(answer: unknown): string | null {
  if (typeof answer === 'string') return answer || null;
  if (answer && typeof answer === 'object') {
    const fields = answer as Record<string, unknown>;
    if (typeof fields.request_id === 'string' && fields.request_id) return fields.request_id;
    if (typeof fields.message === 'string' && fields.message) return fields.message;
  }
  return null;
}
