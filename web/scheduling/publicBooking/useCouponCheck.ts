import { useEffect, useState } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { readCouponAnswer } from './bookingAnswers';

export const COUPON_CHECK_DELAY_MS = 400;
const MIN_CODE_LENGTH = 4;
const NOT_FOUND = 'Code not found.';

export type CouponValidity = 'undecided' | 'valid' | 'invalid';

export interface CouponCheck {
  checking: boolean;
  validity: CouponValidity;
  reason: string;
}

interface Verdict {
  code: string;
  valid: boolean;
  reason: string;
}

/**
 * Checks a typed coupon code once it has rested for 400 ms. The verdict belongs to the
 * code it was asked for, so a verdict for a code that has changed since is never shown.
 */
export function useCouponCheck(slug: string, ticked: boolean, code: string): CouponCheck {
  const [verdict, setVerdict] = useState<Verdict | null>(null);
  const trimmed = code.trim();
  const checkable = ticked && trimmed.length >= MIN_CODE_LENGTH;

  useEffect(() => {
    if (!checkable) return;
    // A verdict never outlives the code it was given for, even if that code comes back.
    setVerdict(null);
    let current = true;
    const timer = setTimeout(() => {
      void backendClient
        .rpc('check_privilege_coupon', { p_slug: slug, p_code: trimmed })
        .then(({ data, error }) => {
          if (!current) return;
          const answer = error ? { valid: false, reason: null } : readCouponAnswer(data);
          setVerdict({
            code,
            valid: answer.valid,
            reason: answer.valid ? '' : (answer.reason ?? NOT_FOUND),
          });
        });
    }, COUPON_CHECK_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [checkable, slug, code, trimmed]);

  if (!checkable) return { checking: false, validity: 'undecided', reason: '' };
  if (verdict?.code !== code) return { checking: true, validity: 'undecided', reason: '' };
  return {
    checking: false,
    validity: verdict.valid ? 'valid' : 'invalid',
    reason: verdict.reason,
  };
}
