import { CheckCircle2 } from 'lucide-react';
import type { CSSProperties } from 'react';
import { CloseButton } from '../../foundation/ui/CloseButton';

export interface BookingConfirmationProps {
  clinicName: string;
  buttonStyle: CSSProperties;
  buttonClass: string;
  onClose(): void;
  onBookAnother(): void;
}

export function BookingConfirmation({
  clinicName,
  buttonStyle,
  buttonClass,
  onClose,
  onBookAnother,
}: BookingConfirmationProps) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Appointment Requested!"
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-xl"
      >
        <CloseButton
          onClick={onClose}
          className="absolute top-3 right-3 rounded-lg p-1 text-gray-400 hover:bg-gray-100"
        />
        <CheckCircle2 aria-hidden="true" className="mx-auto h-14 w-14 text-green-600" />
        <h2 className="mt-3 text-xl font-bold text-gray-900">Appointment Requested!</h2>
        <p className="mt-2 text-sm text-gray-600">
          Thanks for booking with {clinicName}. Please call the clinic to confirm, or you'll receive
          a message on your WhatsApp number shortly.
        </p>
        <button type="button" onClick={onBookAnother} style={buttonStyle} className={buttonClass}>
          Book Another Appointment
        </button>
      </div>
    </div>
  );
}
