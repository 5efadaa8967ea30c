import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useSearch } from '../foundation/backend/useSearch';
import { ReadFailed } from '../foundation/ui/ReadFailed';
import { whatsappChatUrl } from '../foundation/layout/links';
import {
  notificationWasSent,
  sendNotification,
} from '../foundation/notifications/sendNotification';
import { useToast } from '../foundation/ui/ToastProvider';
import { CONSENT_LINK_MINUTES, consentLinkUrl } from './consentLinks';
import {
  createConsentLink,
  searchConsentPatients,
  type ConsentTemplate,
  type PatientMatch,
} from './paperworkData';
import { SideSheet } from './SideSheet';

const SEARCH_DELAY_MS = 250;
const COPIED_MS = 2000;

export interface SendConsentSheetProps {
  template: ConsentTemplate | null;
  clinicId: string | null;
  rootClinicId: string | null;
  clinicName: string;
  onClose(): void;
  /** A link was made: the lists reload. */
  onLinkCreated(): void;
}

/** Makes a signing link for a template, with or without a patient, and sends or copies it. */
export function SendConsentSheet({
  template,
  clinicId,
  rootClinicId,
  clinicName,
  onClose,
  onLinkCreated,
}: SendConsentSheetProps) {
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const [patient, setPatient] = useState<PatientMatch | null>(null);
  const [link, setLink] = useState('');
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [notice, setNotice] = useState('');

  useEffect(() => {
    setSearch('');
    setPatient(null);
    setLink('');
    setNotice('');
  }, [template]);

  // Only the answer to the latest text lands; a failed search is said, never listed as none.
  const results = useSearch(
    search,
    (text) => searchConsentPatients(rootClinicId, text),
    [rootClinicId],
    { minLength: 1, delayMs: SEARCH_DELAY_MS },
  );

  if (!template) return null;

  const makeLink = async (chosen: PatientMatch | null) => {
    setBusy(true);
    const { data: token, error } = await createConsentLink(
      template.id,
      chosen?.id ?? null,
      clinicId,
    );
    setBusy(false);
    if (error || !token) {
      showToast(`Could not create link: ${error?.message ?? ''}`, 'error');
      return;
    }
    setLink(consentLinkUrl(window.location.origin, token));
    setPatient(chosen);
    onLinkCreated();
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(link);
      setCopied(true);
      setTimeout(() => setCopied(false), COPIED_MS);
    } catch (cause) {
      showToast(
        `Could not copy: ${cause instanceof Error ? cause.message : String(cause)}`,
        'error',
      );
    }
  };

  const dispatch = async () => {
    if (!patient) return;
    const phone = patient.phone?.trim() ?? '';
    if (!phone) {
      setNotice('No phone number on file for this patient.');
      return;
    }
    setBusy(true);
    let done = false;
    if (clinicId) {
      const result = await sendNotification(clinicId, 'consent_form_notification', phone, {
        patient_name: patient.name ?? '',
        clinic_name: clinicName || 'us',
        consent_form_link: link,
      });
      done = notificationWasSent(result);
    }
    setBusy(false);
    if (!done) {
      const text = `Hi ${patient.name ?? ''}, please review and sign this form: ${template.name}\n${link}`;
      window.open(whatsappChatUrl(phone, text), '_blank', 'noopener');
    }
    showToast(
      done ? 'Consent link sent via WhatsApp.' : 'Opening WhatsApp to send the consent link.',
      'success',
    );
    onClose();
  };

  const whose = patient?.name ? `${patient.name}'s` : "the patient's";

  return (
    <SideSheet
      open
      closeOnBackdrop
      onClose={onClose}
      title="Send Consent"
      subtitle="Select patient and generate link"
    >
      <div className="space-y-5">
        <div>
          <p className="text-xs font-semibold tracking-wide text-gray-500 uppercase">
            Selected Document
          </p>
          <p className="mt-1 font-medium text-gray-900">{template.name}</p>
        </div>

        {!link ? (
          <div className="space-y-3">
            <input
              type="search"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search patient by name or phone..."
              aria-label="Search patient by name or phone..."
              className="block w-full rounded-lg border border-gray-300 px-3 py-2 text-sm dark:bg-slate-800"
            />
            {results.status === 'failed' && (
              <ReadFailed
                message={`Could not search patients: ${results.message}`}
                onRetry={results.retry}
              />
            )}
            {results.status === 'data' && results.data.length > 0 ? (
              <ul className="divide-y divide-gray-100 rounded-lg border border-gray-200">
                {results.data.map((match) => (
                  <li key={match.id}>
                    <button
                      type="button"
                      disabled={busy}
                      onClick={() => void makeLink(match)}
                      className="flex w-full justify-between gap-3 px-3 py-2 text-left text-sm hover:bg-gray-50 disabled:opacity-60 dark:hover:bg-slate-800"
                    >
                      <span className="font-medium text-gray-900">{match.name}</span>
                      <span className="text-gray-500">{match.phone}</span>
                    </button>
                  </li>
                ))}
              </ul>
            ) : null}
            <button
              type="button"
              disabled={busy}
              onClick={() => void makeLink(null)}
              className="w-full rounded-lg border border-dashed border-gray-300 px-3 py-2 text-sm text-gray-700 hover:bg-gray-50 disabled:opacity-60 dark:hover:bg-slate-800"
            >
              {busy ? 'Generating...' : 'Generate link without a patient on file'}
            </button>
            <p className="text-xs text-gray-500">
              The link opens a page where the patient reviews and signs the form.
            </p>
          </div>
        ) : (
          <div className="space-y-4">
            <div>
              <p className="font-semibold text-green-700 dark:text-green-400">Link Ready</p>
              <p className="mt-1 text-sm text-gray-600">
                A secure, one-time link has been generated to collect {whose} signature.
              </p>
            </div>
            <div className="rounded-lg border border-gray-200 p-3">
              <p className="text-xs font-medium text-gray-500">
                Shareable Link (Valid for {CONSENT_LINK_MINUTES} mins)
              </p>
              <div className="mt-1 flex items-center gap-2">
                <code className="min-w-0 flex-1 truncate text-sm text-gray-900">{link}</code>
                <button
                  type="button"
                  onClick={() => void copy()}
                  aria-label="Copy link"
                  className="rounded-lg border border-gray-300 p-2 text-gray-600 hover:bg-gray-50"
                >
                  {copied ? <Check className="h-4 w-4" /> : <Copy className="h-4 w-4" />}
                </button>
              </div>
              {copied ? (
                <p className="mt-1 text-xs text-green-700 dark:text-green-400">
                  Copied to clipboard.
                </p>
              ) : null}
            </div>
            {notice ? (
              <p role="alert" className="text-sm text-red-600 dark:text-red-400">
                {notice}
              </p>
            ) : null}
            {patient ? (
              <button
                type="button"
                disabled={busy}
                onClick={() => void dispatch()}
                className="w-full rounded-lg bg-green-700 px-4 py-2.5 text-sm font-semibold text-white disabled:opacity-60"
              >
                Dispatch via WhatsApp
              </button>
            ) : null}
            <button
              type="button"
              onClick={onClose}
              className="w-full rounded-lg border border-gray-300 px-4 py-2 text-sm"
            >
              Close without sending
            </button>
          </div>
        )}
      </div>
    </SideSheet>
  );
}
