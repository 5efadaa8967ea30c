import { CheckCircle2 } from 'lucide-react';
import { useId } from 'react';
import { Spinner } from '../../foundation/ui/Spinner';
import type { BookingCampaign } from './bookingAnswers';
import { campaignTitle } from './bookingRequest';
import type { CouponCheck } from './useCouponCheck';

export interface CouponSectionProps {
  campaign: BookingCampaign;
  ticked: boolean;
  code: string;
  check: CouponCheck;
  onTick(ticked: boolean): void;
  onCode(code: string): void;
  /** Why the code stops the booking, shown under the code. */
  error?: string;
}

export function CouponSection({
  campaign,
  ticked,
  code,
  check,
  onTick,
  onCode,
  error,
}: CouponSectionProps) {
  const codeId = useId();
  const errorId = useId();
  return (
    <section className="rounded-xl border border-dashed border-gray-300 p-4">
      <label className="flex items-center gap-2 text-sm font-medium text-gray-900">
        <input
          type="checkbox"
          checked={ticked}
          onChange={(event) => onTick(event.target.checked)}
          className="h-4 w-4 accent-[#03174f]"
        />
        I have a {campaignTitle(campaign)} code
      </label>
      {ticked && (
        <div className="mt-3 flex flex-col gap-2">
          {campaign.description && <p className="text-sm text-gray-600">{campaign.description}</p>}
          <label htmlFor={codeId} className="text-sm font-medium text-gray-900">
            Coupon Code
          </label>
          <div className="relative">
            <input
              id={codeId}
              value={code}
              placeholder="Enter your coupon code"
              onChange={(event) => onCode(event.target.value.toUpperCase())}
              aria-invalid={error ? true : undefined}
              aria-describedby={error ? errorId : undefined}
              className="w-full rounded-lg border border-gray-300 px-3 py-2 text-sm uppercase focus:border-[#03174f] focus:ring-2 focus:ring-[#03174f]/20 focus:outline-none"
            />
            {check.checking && (
              <span
                role="status"
                aria-label="Checking code"
                className="absolute top-1/2 right-3 -translate-y-1/2 text-gray-400"
              >
                <Spinner />
              </span>
            )}
          </div>
          {check.validity === 'valid' && (
            <div className="text-sm text-green-700">
              <p className="flex items-center gap-1.5">
                <CheckCircle2 aria-hidden="true" className="h-4 w-4" />
                Code applied — offers below.
              </p>
              {campaign.offers.length > 0 && (
                <div className="mt-2">
                  <p className="font-medium text-gray-900">Offers with this code</p>
                  <ul className="mt-1 list-disc pl-5 text-gray-700">
                    {campaign.offers.map((offer) => (
                      <li key={offer.id}>{offer.label}</li>
                    ))}
                  </ul>
                </div>
              )}
            </div>
          )}
          {check.validity === 'invalid' && <p className="text-sm text-red-600">{check.reason}</p>}
          {error && (
            <p id={errorId} role="alert" className="text-sm text-red-700">
              {error}
            </p>
          )}
        </div>
      )}
    </section>
  );
}
