import { backendClient } from '../backend/backendClient';
import { loadOtpWidget, sendOtpCode, verifyOtpCode } from './otpWidget';

function answerError(data: unknown): string | null {
  if (data && typeof data === 'object') {
    const error = (data as Record<string, unknown>).error;
    if (typeof error === 'string' && error) return error;
  }
  return null;
}

/**
 * Sends both codes at once: the e-mailed one through the backend and the WhatsApp one
 * through the widget. Only the e-mail decides the outcome, since either code can finish the
 * sign-up; answers the message to show, or null when the codes went out.
 */
export async function sendSignupCodes(request: {
  email: string;
  phone: string;
  firstName: string;
}): Promise<string | null> {
  const whatsapp = loadOtpWidget()
    .then(() => sendOtpCode(request.phone))
    .catch((failure: unknown) => console.error('WhatsApp OTP send failed:', failure));
  const mail = backendClient.functions.invoke('send-signup-otp', { body: request });
  const [mailed] = await Promise.all([mail, whatsapp]);
  if (mailed.error || answerError(mailed.data)) {
    return answerError(mailed.data) ?? 'Could not send verification email. Please try again.';
  }
  return null;
}

/**
 * True when the provider accepts the code as the WhatsApp one, or else the backend accepts
 * it as the e-mailed one. The browser never compares codes itself.
 */
export async function signupCodeAccepted(request: {
  email: string;
  phone: string;
  code: string;
}): Promise<boolean> {
  try {
    await verifyOtpCode(request.code);
    return true;
  } catch (refusal) {
    console.info('The WhatsApp check did not accept the code; trying the e-mailed one.', refusal);
  }
  const checked = await backendClient.functions.invoke('verify-signup-otp', { body: request });
  return !checked.error && !answerError(checked.data);
}
