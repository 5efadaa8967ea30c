import { useState, type CSSProperties } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useRead } from '../foundation/backend/useRead';
import type { ConsentSigningPageProps } from '../foundation/shell/pageProps';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader } from '../foundation/ui/Spinner';
import { consentContentNodes } from './consentContent';
import {
  ALREADY_USED_MESSAGE,
  firstSigningLink,
  signingAccent,
  signingProblem,
  signingView,
  type SigningLink,
} from './consentSigning';
import { paperDateOf, paperDateTimeOf, todaysPaperDate } from './paperDates';
import { printConsentForm } from './printDocuments';
import { SignaturePad } from './SignaturePad';

function ClinicHeader({ link, accent }: { link: SigningLink; accent: string }) {
  const name = link.clinic_name?.trim() || 'Your Clinic';
  return (
    <div className="flex items-center gap-3 border-b border-gray-100 px-5 py-4">
      {link.clinic_logo_url ? (
        <img src={link.clinic_logo_url} alt="" className="h-12 w-12 rounded-lg object-contain" />
      ) : (
        <div
          className="flex h-12 w-12 shrink-0 items-center justify-center rounded-lg text-xl font-bold text-white"
          style={{ backgroundColor: accent }}
          aria-hidden="true"
        >
          {[...name][0]?.toUpperCase()}
        </div>
      )}
      <div className="min-w-0">
        <p className="truncate text-lg font-semibold text-gray-900">{name}</p>
        {link.clinic_address ? (
          <p className="text-sm text-gray-500">{link.clinic_address}</p>
        ) : null}
      </div>
    </div>
  );
}

/** The public page where a patient reads a consent form and signs it, without signing in. */
export function ConsentSigningPage({ token }: ConsentSigningPageProps) {
  const [fullName, setFullName] = useState('');
  const [signature, setSignature] = useState<string | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');

  // A failed read is said as one, never as a link that is no longer active.
  const read = useRead(async () => {
    const { data, error: failure } = await backendClient.rpc('get_consent_link', {
      p_token: token,
    });
    if (failure) return { data: null, error: failure };
    const row = firstSigningLink(data);
    if (row) setFullName(row.patient_name ?? '');
    return { data: { link: row }, error: null };
  }, [token]);
  const load = read.retry;

  const submit = async () => {
    const problem = signingProblem(fullName, signature, confirmed);
    if (problem) {
      setError(problem);
      return;
    }
    setSubmitting(true);
    setError('');
    const { data, error: failure } = await backendClient.rpc('sign_consent_link', {
      p_token: token,
      p_signature_name: fullName.trim(),
      p_signature_data_url: signature,
    });
    setSubmitting(false);
    if (failure || !data) {
      setError(failure?.message || ALREADY_USED_MESSAGE);
      return;
    }
    load();
  };

  const print = (current: SigningLink, accent: string) => {
    void printConsentForm(
      {
        patientName: fullName.trim() || current.patient_name || '',
        patientId: current.patient_ref || '—',
        date: paperDateTimeOf(current.signed_at) || todaysPaperDate(),
        documentName: current.template_name ?? '',
        bodyHtml: current.template_content ?? '',
        signatureDataUrl: current.signature_data_url ?? null,
      },
      {
        accentColor: accent,
        clinicName: current.clinic_name ?? '',
        logoUrl: current.clinic_logo_url ?? null,
        address: current.clinic_address ?? '',
      },
    );
  };

  if (read.status === 'loading') {
    return <SectionLoader size="window" className="bg-gray-50 text-gray-400 dark:bg-slate-950" />;
  }
  if (read.status === 'failed') {
    return (
      <div className="flex min-h-screen items-center justify-center bg-gray-50 p-6 dark:bg-slate-950">
        <ReadView read={read} what="this consent form" className="max-w-sm p-4">
          {() => null}
        </ReadView>
      </div>
    );
  }

  const { link } = read.data;
  if (!link) {
    return (
      <div className="flex min-h-screen items-center justify-center bg-gray-50 p-6 dark:bg-slate-950">
        <p className="max-w-sm text-center text-gray-700">
          This consent link is no longer active. Please contact the clinic directly.
        </p>
      </div>
    );
  }

  const accent = signingAccent(link);
  const accentStyle: CSSProperties = { backgroundColor: accent };
  const view = signingView(link.status);

  return (
    <div className="min-h-screen bg-gray-50 px-3 py-6 sm:px-6 dark:bg-slate-950">
      <div className="mx-auto w-full max-w-2xl overflow-hidden rounded-2xl bg-white shadow-sm dark:bg-slate-900">
        <div className="h-1.5" style={accentStyle} />
        <ClinicHeader link={link} accent={accent} />
        <div className="px-5 py-5">
          {view === 'expired' ? (
            <div className="py-6 text-center">
              <h1 className="text-lg font-semibold text-gray-900">This link has expired</h1>
              <p className="mt-2 text-sm text-gray-600">
                Please contact the clinic and ask them to send a new link.
              </p>
            </div>
          ) : null}

          {view === 'withdrawn' ? (
            <div className="py-6 text-center">
              <h1 className="text-lg font-semibold text-gray-900">
                This form is no longer available
              </h1>
              <p className="mt-2 text-sm text-gray-600">Please contact the clinic directly.</p>
            </div>
          ) : null}

          {view === 'signed' ? (
            <div className="space-y-4 text-center">
              <h1 className="text-lg font-semibold text-gray-900">Already signed</h1>
              <p className="text-sm text-gray-600">
                {link.template_name}
                {' was signed'}
                {link.signed_at ? ` on ${paperDateOf(link.signed_at)}` : ''}.
              </p>
              {link.signature_data_url ? (
                <img
                  src={link.signature_data_url}
                  alt="Signature"
                  className="mx-auto max-h-32 rounded border border-gray-200 bg-white"
                />
              ) : null}
              <button
                type="button"
                onClick={() => print(link, accent)}
                className="rounded-lg px-5 py-2.5 text-sm font-semibold text-white"
                style={accentStyle}
              >
                Print / Save as PDF
              </button>
            </div>
          ) : null}

          {view === 'form' ? (
            <div className="space-y-4">
              <h1 className="text-xl font-semibold text-gray-900">{link.template_name}</h1>
              {/* Focusable, so the text can be scrolled from the keyboard as well. */}
              <div
                role="region"
                aria-label="Consent text"
                tabIndex={0}
                className="consent-content max-h-80 space-y-3 overflow-y-auto rounded-lg border border-gray-200 bg-gray-50 p-4 text-sm leading-relaxed text-gray-800 focus:ring-2 focus:ring-brand-500 focus:outline-none dark:bg-slate-800 [&_h3]:font-semibold [&_h3]:text-gray-900 dark:[&_h3]:text-slate-100"
              >
                {consentContentNodes(link.template_content ?? '')}
              </div>
              <label className="block text-sm font-medium text-gray-700">
                Your full name
                <input
                  type="text"
                  value={fullName}
                  onChange={(event) => setFullName(event.target.value)}
                  placeholder="Full name"
                  autoComplete="name"
                  className="mt-1 block w-full rounded-lg border border-gray-300 px-3 py-2 text-base text-gray-900 dark:bg-slate-800"
                />
              </label>
              <div>
                <p className="mb-1 text-sm font-medium text-gray-700">Signature</p>
                <SignaturePad onChange={setSignature} />
              </div>
              <label className="flex items-start gap-2 text-sm text-gray-700">
                <input
                  type="checkbox"
                  checked={confirmed}
                  onChange={(event) => setConfirmed(event.target.checked)}
                  className="mt-0.5 h-4 w-4"
                />
                I have read and understood this form and consent to proceed.
              </label>
              {error ? (
                <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                  {error}
                </p>
              ) : null}
              <button
                type="button"
                onClick={() => void submit()}
                disabled={submitting}
                className="w-full rounded-lg px-5 py-3 text-base font-semibold text-white disabled:opacity-60"
                style={accentStyle}
              >
                {submitting ? 'Submitting...' : 'Sign & Submit'}
              </button>
            </div>
          ) : null}
        </div>
      </div>
      <p className="mt-4 text-center text-xs text-gray-500">Powered by Veltrano</p>
    </div>
  );
}
