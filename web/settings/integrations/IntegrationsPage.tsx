import { CheckCircle2, Clock } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { backendClient } from '../../foundation/backend/backendClient';
import { useRead } from '../../foundation/backend/useRead';
import {
  readCurrentClinicSettings,
  type ClinicSettingsRow,
} from '../../foundation/security/masterPassword';
import { WhatsAppIcon } from '../../foundation/ui/BrandLogos';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { ReadView } from '../../foundation/ui/ReadView';
import { Spinner } from '../../foundation/ui/Spinner';
import { useToast } from '../../foundation/ui/ToastProvider';
import {
  connectionStatus,
  keepTenDigits,
  requestProblem,
  requestUpdate,
  type WhatsAppRequestForm,
  type WhatsAppSettings,
} from './whatsappConnection';

type SettingsRow = ClinicSettingsRow & WhatsAppSettings;

const INPUT =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none dark:border-slate-700 dark:bg-slate-800 dark:text-slate-100';
const CARD = 'rounded-2xl border bg-white p-5 shadow-sm dark:bg-slate-900';

/** The clinic's request for its own WhatsApp number, and the hand-send switch. */
export function IntegrationsPage() {
  const { showToast } = useToast();
  const settings = useRead(readCurrentClinicSettings<SettingsRow>, []);
  const { retry: read, update } = settings;
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState<WhatsAppRequestForm>({
    number: '',
    businessName: '',
    notes: '',
  });
  const [submitting, setSubmitting] = useState(false);

  // Nothing below is drawn or written until the settings are read.
  if (settings.status !== 'data') {
    return (
      <ReadView read={settings} what="the clinic settings" className="mx-auto max-w-3xl p-4">
        {() => null}
      </ReadView>
    );
  }
  const { row } = settings.data;
  const sendOwn = row?.whatsapp_send_from_own_number === true;
  const setSendOwn = (value: boolean) =>
    update(({ row }) => ({ row: row && { ...row, whatsapp_send_from_own_number: value } }));

  const flip = async () => {
    if (!row) return;
    const next = !sendOwn;
    setSendOwn(next);
    const { error } = await backendClient
      .from('clinic_settings')
      .update({ whatsapp_send_from_own_number: next })
      .eq('id', row.id);
    if (!error) return;
    // The switch shows only what is stored.
    setSendOwn(!next);
    showToast(`Could not save this setting: ${error.message}`, 'error');
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = requestProblem(row !== null, form.number, form.businessName);
    if (problem || !row) return showToast(problem ?? 'No clinic record found.', 'error');
    setSubmitting(true);
    const { error } = await backendClient
      .from('clinic_settings')
      .update(requestUpdate(form))
      .eq('id', row.id);
    setSubmitting(false);
    if (error) return showToast(`Could not submit request: ${error.message}`, 'error');
    setFormOpen(false);
    read();
  };

  const status = connectionStatus(row);
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5">
      <div>
        <h2 className="text-xl font-bold text-ink dark:text-white">Integrations</h2>
        <p className="mt-1 text-sm text-ink-muted">
          Connect the hardware and channels your clinic already uses
        </p>
      </div>
      <div role="tablist" className="flex border-b border-gray-200 dark:border-slate-800">
        <button
          role="tab"
          aria-selected="true"
          className="flex items-center gap-2 border-b-2 border-[#25D366] px-3 py-2 text-sm font-medium text-ink dark:text-white"
        >
          <WhatsAppIcon className="h-4 w-4" />
          WhatsApp
        </button>
      </div>

      {status === 'connected' && (
        <section className={`${CARD} border-green-300 dark:border-green-800`}>
          <div className="flex items-center gap-3">
            <CheckCircle2 aria-hidden="true" className="h-6 w-6 text-green-600" />
            <div>
              <h3 className="font-semibold text-ink dark:text-white">
                Your own WhatsApp number is connected
              </h3>
              <p className="text-sm text-ink-muted">{row?.whatsapp_own_number}</p>
            </div>
          </div>
        </section>
      )}
      {status === 'requested' && (
        <section className={`${CARD} border-amber-300 dark:border-amber-800`}>
          <div className="flex items-start gap-3">
            <Clock aria-hidden="true" className="h-6 w-6 shrink-0 text-amber-500" />
            <div>
              <h3 className="font-semibold text-ink dark:text-white">Request received</h3>
              <p className="text-sm text-ink-muted">
                Veltrano will contact you shortly to finish setting up {row?.whatsapp_own_number} as
                your dedicated WhatsApp number.
              </p>
            </div>
          </div>
        </section>
      )}
      {status === 'not_connected' && (
        <section className={`${CARD} border-gray-200 dark:border-slate-800`}>
          <h3 className="font-semibold text-ink dark:text-white">
            Connect your clinic's own WhatsApp number
          </h3>
          <p className="mt-1 text-sm text-ink-muted">
            Patient messages — invoices, reminders and prescriptions — are then sent from your
            clinic's own number.
          </p>
          <button
            type="button"
            onClick={() => {
              setForm({ number: '', businessName: '', notes: '' });
              setFormOpen(true);
            }}
            className="mt-4 inline-flex items-center gap-2 rounded-lg bg-[#25D366] px-4 py-2 text-sm font-semibold text-[#052e16] hover:brightness-95"
          >
            <WhatsAppIcon className="h-4 w-4" />
            Connect your WhatsApp
          </button>
        </section>
      )}

      <section
        className={`${CARD} flex items-start justify-between gap-4 border-gray-200 dark:border-slate-800`}
      >
        <div>
          <h3 className="font-semibold text-ink dark:text-white">
            Send WhatsApp manually from my own number
          </h3>
          <p className="mt-1 text-sm text-ink-muted">
            When on, patient WhatsApp buttons (invoices, prescriptions) open WhatsApp with the
            message pre-filled, so you send it yourself. When off, messages send automatically
            through the connected number.
          </p>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={sendOwn}
          aria-label="Send WhatsApp manually from my own number"
          onClick={() => void flip()}
          className={`relative h-6 w-11 shrink-0 rounded-full transition ${sendOwn ? 'bg-green-600' : 'bg-gray-300 dark:bg-slate-600'}`}
        >
          <span
            className={`absolute top-0.5 h-5 w-5 rounded-full bg-white transition ${sendOwn ? 'left-5' : 'left-0.5'}`}
          />
        </button>
      </section>

      {formOpen && (
        <div className="fixed inset-0 z-[60] flex items-center justify-center p-4">
          <div data-testid="request-backdrop" className="absolute inset-0 bg-black/50" />
          <form
            role="dialog"
            aria-modal="true"
            aria-label="Connect your WhatsApp"
            onSubmit={(e) => void submit(e)}
            className="relative w-full max-w-md space-y-4 rounded-2xl bg-white p-6 shadow-xl dark:bg-slate-900"
          >
            <div className="flex items-center justify-between">
              <h3 className="text-lg font-semibold text-ink dark:text-white">
                Connect your WhatsApp
              </h3>
              <CloseButton
                onClick={() => setFormOpen(false)}
                className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
              />
            </div>
            <label className="block">
              <span className="mb-1 block text-sm font-medium text-ink dark:text-slate-200">
                WhatsApp Number *
              </span>
              <input
                inputMode="numeric"
                className={INPUT}
                placeholder="10-digit number, dedicated to this clinic"
                value={form.number}
                onChange={(e) => setForm((f) => ({ ...f, number: keepTenDigits(e.target.value) }))}
              />
            </label>
            <label className="block">
              <span className="mb-1 block text-sm font-medium text-ink dark:text-slate-200">
                Business Name *
              </span>
              <input
                className={INPUT}
                placeholder="How patients should see your clinic name"
                value={form.businessName}
                onChange={(e) => setForm((f) => ({ ...f, businessName: e.target.value }))}
              />
            </label>
            <label className="block">
              <span className="mb-1 block text-sm font-medium text-ink dark:text-slate-200">
                Notes (optional)
              </span>
              <textarea
                rows={2}
                className={INPUT}
                placeholder="Anything else we should know"
                value={form.notes}
                onChange={(e) => setForm((f) => ({ ...f, notes: e.target.value }))}
              />
            </label>
            <div className="flex justify-end gap-3">
              <button
                type="button"
                onClick={() => setFormOpen(false)}
                className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink dark:border-slate-700 dark:text-slate-200"
              >
                Cancel
              </button>
              <button
                type="submit"
                disabled={submitting}
                className="inline-flex items-center gap-2 rounded-lg bg-brand-900 px-4 py-2 text-sm font-medium text-white disabled:opacity-50"
              >
                {submitting && <Spinner />}
                Submit
              </button>
            </div>
          </form>
        </div>
      )}
    </div>
  );
}
