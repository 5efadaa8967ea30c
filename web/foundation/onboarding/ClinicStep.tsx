import { useId } from 'react';
import { ErrorBox } from './ErrorBox';
import {
  changeWhatsappNumber,
  clinicStepComplete,
  localDigits,
  numberLooksShort,
  offersSignIn,
  type ClinicStepValues,
} from './signupRules';
import { HINT, INPUT, LABEL, LINK, PRIMARY_BUTTON } from './signupStyles';

export const COUNTRIES = [
  { value: 'IN', label: '🇮🇳 India (₹)' },
  { value: 'US', label: '🇺🇸 United States ($)' },
  { value: 'GB', label: '🇬🇧 United Kingdom (£)' },
];

export interface ClinicStepProps extends ClinicStepValues {
  country: string;
  error: string;
  onChange(changes: Partial<ClinicStepValues & { country: string }>): void;
  onContinue(): void;
}

export function ClinicStep(props: ClinicStepProps) {
  const ids = useId();
  const short = numberLooksShort(props.whatsapp, props.hadOtherCharacters);
  return (
    <div className="flex flex-col gap-4">
      <div>
        <h1 className="text-xl font-bold text-ink">Let's set up your clinic</h1>
        <p className="mt-1 text-sm text-ink-muted">
          A few details, then you're in. These print on your invoices and prescriptions.
        </p>
      </div>
      <div className="flex flex-col gap-1.5">
        <label htmlFor={`${ids}-country`} className={LABEL}>
          Country
        </label>
        <select
          id={`${ids}-country`}
          value={props.country}
          onChange={(event) => props.onChange({ country: event.target.value })}
          className={INPUT}
        >
          {COUNTRIES.map((country) => (
            <option key={country.value} value={country.value}>
              {country.label}
            </option>
          ))}
        </select>
        <p className={HINT}>Billing in ₹ INR, tax shown as GST No.. You can change this later.</p>
      </div>
      <div className="flex flex-col gap-1.5">
        <label htmlFor={`${ids}-name`} className={LABEL}>
          Clinic name
        </label>
        <input
          id={`${ids}-name`}
          value={props.clinicName}
          placeholder="Bright Smile Dental Care"
          onChange={(event) => props.onChange({ clinicName: event.target.value })}
          className={INPUT}
        />
        <p className={HINT}>Patients see this on invoices, reminders and your booking page.</p>
      </div>
      <div className="flex flex-col gap-1.5">
        <label htmlFor={`${ids}-phone`} className={LABEL}>
          WhatsApp number
        </label>
        <div
          className={`flex items-center overflow-hidden rounded-lg border ${props.hadOtherCharacters ? 'border-red-500' : 'border-gray-300'}`}
        >
          <span className="border-r border-gray-200 bg-gray-50 px-3 py-2.5 text-sm text-ink-muted">
            +91
          </span>
          <input
            id={`${ids}-phone`}
            type="tel"
            inputMode="numeric"
            value={localDigits(props.whatsapp)}
            placeholder="9876543210"
            onChange={(event) => {
              const change = changeWhatsappNumber(event.target.value);
              props.onChange({
                whatsapp: change.stored,
                hadOtherCharacters: change.hadOtherCharacters,
              });
            }}
            className="w-full px-3 py-2.5 text-sm text-ink focus:outline-none"
          />
        </div>
        <p className={short ? 'text-xs text-amber-600' : HINT}>
          {short
            ? 'That looks short for +91. Usually 10 digits.'
            : 'Your verification code comes here, and patient reminders go out from it.'}
        </p>
      </div>
      <div className="flex flex-col gap-1.5">
        <label htmlFor={`${ids}-address`} className={LABEL}>
          Clinic address
        </label>
        <textarea
          id={`${ids}-address`}
          rows={3}
          value={props.address}
          placeholder="12, MG Road, Bengaluru 560001"
          onChange={(event) => props.onChange({ address: event.target.value })}
          className={INPUT}
        />
        <p className={HINT}>Prints on invoices and prescriptions.</p>
      </div>
      <ErrorBox error={props.error}>
        {offersSignIn(props.error) && (
          <a href="/login" className={`${LINK} ml-1 underline`}>
            Go to Sign In
          </a>
        )}
      </ErrorBox>
      <button
        type="button"
        disabled={!clinicStepComplete(props)}
        onClick={props.onContinue}
        className={PRIMARY_BUTTON}
      >
        Continue
      </button>
    </div>
  );
}
