import { backendClient } from '../backend/backendClient';

/**
 * The one-time-password widget, loaded as a script that puts its functions on the window.
 * Everything the pages use of it goes through this module, so tests can swap it.
 */

export const OTP_SCRIPT_ELEMENT_ID = 'msg91-otp-script';

interface OtpEnv {
  VITE_OTP_WIDGET_ID?: string;
  VITE_OTP_TOKEN_AUTH?: string;
  VITE_OTP_SCRIPT_URL?: string;
}

const env = import.meta.env as OtpEnv;

/**
 * Build settings. The script address defaults to the backend's own widget, which sends
 * codes through the backend's WhatsApp provider.
 */
export const OTP_WIDGET_SETTINGS = {
  widgetId: env.VITE_OTP_WIDGET_ID ?? '',
  tokenAuth: env.VITE_OTP_TOKEN_AUTH ?? '',
};

function otpScriptUrl(): string {
  return env.VITE_OTP_SCRIPT_URL || `${backendClient.url}/otp/otp-provider.js`;
}

type WidgetCallback = (data: unknown) => void;

interface WidgetWindow {
  initSendOTP?: (config: {
    widgetId: string;
    tokenAuth: string;
    exposeMethods: boolean;
    success: WidgetCallback;
    failure: WidgetCallback;
  }) => void;
  sendOtp?: (identifier: string, success: WidgetCallback, failure: WidgetCallback) => void;
}

const widgetWindow = () => window as unknown as WidgetWindow;

/**
 * Adds the widget's script to the page once. `onReady` runs when it
 * has loaded, or at once when the script element is already there.
 */
export function attachOtpWidgetScript(onReady: () => void): void {
  if (document.getElementById(OTP_SCRIPT_ELEMENT_ID)) {
    onReady();
    return;
  }
  const script = document.createElement('script');
  script.id = OTP_SCRIPT_ELEMENT_ID;
  script.src = otpScriptUrl();
  script.async = true;
  script.onload = () => onReady();
  script.onerror = () => console.error('The verification widget could not be loaded.');
  document.head.appendChild(script);
}

export function otpWidgetCanStart(): boolean {
  return typeof widgetWindow().initSendOTP === 'function';
}

/** Starts the widget with the build settings; false when its script has not set it up. */
export function startOtpWidget(success: WidgetCallback, failure: WidgetCallback): boolean {
  const init = widgetWindow().initSendOTP;
  if (typeof init !== 'function') return false;
  init({
    widgetId: OTP_WIDGET_SETTINGS.widgetId,
    tokenAuth: OTP_WIDGET_SETTINGS.tokenAuth,
    exposeMethods: true,
    success,
    failure,
  });
  return true;
}

/** Asks the widget to send a code to the number; false when its send method is missing. */
export function sendOtpCode(
  identifier: string,
  success: WidgetCallback,
  failure: WidgetCallback,
): boolean {
  const send = widgetWindow().sendOtp;
  if (typeof send !== 'function') return false;
  send(identifier, success, failure);
  return true;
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
