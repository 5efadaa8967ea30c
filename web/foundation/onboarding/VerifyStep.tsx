import { Check, MessageCircle, Pencil, ShieldCheck } from 'lucide-react';
import { useId, type FormEvent } from 'react';
import { whatsappChatUrl, SUPPORT_CONTACTS } from '../layout/links';
import { Spinner } from '../ui/Spinner';
import { ErrorBox } from './ErrorBox';
import { keepCodeDigits, maskedEmail, maskedWhatsapp, offersSignIn } from './signupRules';
import { HINT, LINK, PRIMARY_BUTTON } from './signupStyles';

const SUPPORT_TEXT = 'Hi Veltrano support team, I need help with the app.';

export interface VerifyStepProps {
  whatsapp: string;
  email: string;
  code: string;
  codesSent: boolean;
  countdown: number;
  sending: boolean;
  busy: boolean;
  error: string;
  onCodeChange(code: string): void;
  onChange(): void;
  onResend(): void;
  onVerify(): void;
}

function SentRow({ channel, target, sent }: { channel: string; target: string; sent: boolean }) {
  return (
    <li className="flex items-center justify-between rounded-lg bg-gray-50 px-3 py-2 text-sm">
      <span className="font-medium text-ink">{channel}</span>
      <span className="flex items-center gap-2 text-ink-muted">
        {target}
        {sent && <Check aria-label="Sent" className="h-4 w-4 text-green-600" />}
      </span>
    </li>
  );
}

export function VerifyStep(props: VerifyStepProps) {
  const ids = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onVerify();
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-4">
      <div className="flex flex-col items-center text-center">
        <ShieldCheck aria-hidden="true" className="h-10 w-10 text-accent-500" />
        <h1 className="mt-2 text-xl font-bold text-ink">Confirm it is really you</h1>
        <p className="mt-1 text-sm text-ink-muted">
          This is how you get back in if you are ever locked out, so it has to be a phone and an
          address you actually use.
        </p>
      </div>
      <div className="flex items-center justify-between rounded-lg border border-gray-200 px-3 py-2 text-sm">
        <div className="min-w-0">
          <p className="font-medium text-ink">{props.whatsapp}</p>
          <p className="truncate text-ink-muted">{props.email}</p>
        </div>
        <button
          type="button"
          onClick={props.onChange}
          className={`${LINK} flex items-center gap-1`}
        >
          <Pencil aria-hidden="true" className="h-3.5 w-3.5" />
          Change
        </button>
      </div>
      <p className="text-sm text-ink">We sent a 6-digit code to both. Either message works.</p>
      <ul className="flex flex-col gap-2">
        <SentRow
          channel="WhatsApp"
          target={maskedWhatsapp(props.whatsapp)}
          sent={props.codesSent}
        />
        <SentRow channel="Email" target={maskedEmail(props.email)} sent={props.codesSent} />
      </ul>
      <div className="flex flex-col gap-1.5">
        <label
          htmlFor={`${ids}-code`}
          className="text-xs font-semibold tracking-wide text-ink-muted"
        >
          ENTER THE CODE
        </label>
        <input
          id={`${ids}-code`}
          inputMode="numeric"
          autoComplete="one-time-code"
          value={props.code}
          placeholder="······"
          onChange={(event) => props.onCodeChange(keepCodeDigits(event.target.value))}
          className="w-full rounded-lg border border-gray-300 px-3 py-3 text-center text-2xl tracking-[0.5em] text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none"
        />
        <p className={HINT}>Expires in 10 minutes. Enter whichever code arrived first.</p>
      </div>
      <ErrorBox error={props.error}>
        {offersSignIn(props.error) && (
          <a href="/login" className={`${LINK} ml-1 underline`}>
            Go to Sign In
          </a>
        )}
      </ErrorBox>
      <button
        type="submit"
        disabled={props.busy || props.code.length < 6}
        className={PRIMARY_BUTTON}
      >
        {props.busy && <Spinner />}
        Verify and finish
      </button>
      <div className="flex items-center justify-between text-sm">
        {props.countdown > 0 ? (
          <span className="text-ink-muted">Resend in {props.countdown}s</span>
        ) : (
          <button
            type="button"
            disabled={props.sending}
            onClick={props.onResend}
            className={`${LINK} disabled:opacity-50`}
          >
            Resend code
          </button>
        )}
        <a
          href={whatsappChatUrl(SUPPORT_CONTACTS.whatsapp, SUPPORT_TEXT)}
          target="_blank"
          rel="noopener noreferrer"
          className={`${LINK} flex items-center gap-1`}
        >
          <MessageCircle aria-hidden="true" className="h-4 w-4" />
          Need help?
        </a>
      </div>
    </form>
  );
}
