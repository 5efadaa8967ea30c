import { useState, type ChangeEvent } from 'react';
import { useRead } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { ImageUploadField } from './ImageUploadField';
import { LayoutChooser } from './LayoutChooser';
import { PaperDocument } from './PaperDocument';
import {
  DEFAULT_CONSENT_TEXT,
  DEFAULT_TERMS_LINES,
  INVOICE_LAYOUTS,
  layoutId,
  PRESCRIPTION_LAYOUTS,
} from './paperLayouts';
import type { DocumentKind, PrintTemplate } from './paperTypes';
import { PRINT_STYLESHEET } from './printStylesheet';
import { SAMPLE_CONSENT, SAMPLE_INVOICE, SAMPLE_PRESCRIPTION } from './sampleDocuments';
import {
  loadTemplateSettings,
  uploadLogo,
  writeTemplateSettings,
  type StoredTemplate,
} from './templatesEditorData';
import { DEFAULT_PRINT_TEMPLATE, isFailureMessage, logoProblem } from './templateSettings';
import { VisibleFieldSwitch } from './VisibleFieldSwitch';

export interface TemplatesEditorPageProps {
  onOpenClinicDetails?: () => void;
}

const KINDS: readonly DocumentKind[] = ['Invoices', 'Prescriptions', 'Consent Forms'];
const KIND_NOUN: Record<DocumentKind, string> = {
  Invoices: 'invoice',
  Prescriptions: 'prescription',
  'Consent Forms': 'consent form',
};
const TEST_LABEL: Record<DocumentKind, string> = {
  Invoices: 'Invoice',
  Prescriptions: 'Prescription',
  'Consent Forms': 'Consent Form',
};
const TEST_PRINT_DELAY_MS = 100;

type SwitchKey =
  | 'showTagline'
  | 'showAddress'
  | 'showPhone'
  | 'showLicense'
  | 'showGst'
  | 'showSignature'
  | 'showFooter'
  | 'showDiscount';

const IDENTITY_LINK = 'Set in Clinic Details';
const SWITCHES: readonly { label: string; sub: string; key: SwitchKey; identity?: boolean }[] = [
  { label: 'Tagline', sub: 'The line under your clinic name', key: 'showTagline', identity: true },
  { label: 'Address', sub: 'Clinic street address', key: 'showAddress', identity: true },
  {
    label: 'Phone & email',
    sub: 'Contact details in the letterhead',
    key: 'showPhone',
    identity: true,
  },
  { label: 'Licence number', sub: 'Your registration number', key: 'showLicense', identity: true },
  { label: 'GST number', sub: 'Only meaningful on a tax document', key: 'showGst', identity: true },
  {
    label: 'Signature block',
    sub: "Set from your profile menu (avatar → My Signature) or the doctor's own entry on the Doctors page",
    key: 'showSignature',
  },
  { label: 'Footer text', sub: 'The disclaimer set below', key: 'showFooter' },
];

const FIELD =
  'mt-1 block w-full rounded-lg border border-gray-300 px-3 py-2 text-sm text-gray-900 dark:bg-slate-800';

function SamplePaper({
  kind,
  template,
  className,
}: {
  kind: DocumentKind;
  template: PrintTemplate;
  className?: string;
}) {
  return (
    <PaperDocument
      template={template}
      kind={kind}
      invoiceDoc={kind === 'Invoices' ? SAMPLE_INVOICE : undefined}
      document={kind === 'Prescriptions' ? SAMPLE_PRESCRIPTION : undefined}
      consentDoc={kind === 'Consent Forms' ? SAMPLE_CONSENT : undefined}
      className={className}
    />
  );
}

/** How the clinic's papers look: colour, logo, layouts, what prints, texts; with a live preview. */
export function TemplatesEditorPage({ onOpenClinicDetails }: TemplatesEditorPageProps) {
  const { clinicId, loading: clinicLoading } = useCurrentClinic();
  // The editor opens only on what is stored: a save from defaults after a failed read could
  // overwrite the clinic's settings.
  const stored = useRead(
    () =>
      clinicLoading
        ? null
        : loadTemplateSettings(clinicId).then(({ data, error }) =>
            error ? { data: null, error } : { data: { row: data }, error: null },
          ),
    [clinicLoading, clinicId],
  );
  return (
    <ReadView
      read={stored}
      what="the template settings"
      loading={<SectionLoader className="text-gray-400" />}
    >
      {({ row }) => (
        <TemplatesEditor
          stored={row}
          clinicId={clinicId}
          onOpenClinicDetails={onOpenClinicDetails}
        />
      )}
    </ReadView>
  );
}

function TemplatesEditor({
  stored,
  clinicId,
  onOpenClinicDetails,
}: TemplatesEditorPageProps & { stored: StoredTemplate | null; clinicId: string | null }) {
  const [kind, setKind] = useState<DocumentKind>('Invoices');
  const [template, setTemplate] = useState<PrintTemplate>(() => ({
    ...DEFAULT_PRINT_TEMPLATE,
    ...stored?.template,
  }));
  const [rowId, setRowId] = useState<string | null>(stored?.id ?? null);
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [chooserOpen, setChooserOpen] = useState(false);
  const [message, setMessage] = useState('');

  const update = (changes: Partial<PrintTemplate>) =>
    setTemplate((current) => ({ ...current, ...changes }));

  const saveTemplate = async (toSave: PrintTemplate = template): Promise<boolean> => {
    setSaving(true);
    setMessage('');
    const { data, error } = await writeTemplateSettings(rowId, toSave, clinicId);
    setSaving(false);
    if (error || !data) {
      setMessage(`Save failed: ${error?.message ?? ''}`);
      return false;
    }
    setRowId(data);
    setTemplate(toSave);
    setMessage('Template saved successfully.');
    return true;
  };

  const testPrint = async () => {
    if (await saveTemplate()) setTimeout(() => window.print(), TEST_PRINT_DELAY_MS);
  };

  const chooseLogo = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const problem = logoProblem(file);
    if (problem) {
      setMessage(problem);
      return;
    }
    setUploading(true);
    setMessage('');
    const { data: url, error } = await uploadLogo(file);
    setUploading(false);
    if (error || !url) {
      setMessage(`Upload failed: ${error?.message ?? ''}`);
      return;
    }
    const withLogo = { ...template, logoUrl: url };
    setTemplate(withLogo);
    await saveTemplate(withLogo);
  };

  const chooseLayout = async (id: string) => {
    const field = kind === 'Invoices' ? 'invoiceLayout' : 'prescriptionLayout';
    const chosen = { ...template, [field]: id };
    setTemplate(chosen);
    if (await saveTemplate(chosen)) setChooserOpen(false);
  };

  const layouts = kind === 'Invoices' ? INVOICE_LAYOUTS : PRESCRIPTION_LAYOUTS;
  const currentLayout = layoutId(
    kind === 'Invoices' ? template.invoiceLayout : template.prescriptionLayout,
  );
  const layoutLabel = layouts.find((layout) => layout.id === currentLayout)?.label ?? currentLayout;
  const switches =
    kind === 'Invoices'
      ? [
          ...SWITCHES,
          {
            label: 'Discount on invoice',
            sub: 'Hidden discounts are netted into the subtotal',
            key: 'showDiscount' as const,
          },
        ]
      : SWITCHES;
  const writesOff = saving;

  return (
    <div>
      <style>{PRINT_STYLESHEET}</style>
      <div className="no-print">
        <div className="mb-4 flex flex-wrap items-start justify-between gap-3">
          <div>
            <h1 className="text-2xl font-bold text-ink">Templates</h1>
            <p className="text-sm text-ink-muted">PDF design for invoices and prescriptions</p>
          </div>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={() => void testPrint()}
              disabled={writesOff}
              className="rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-gray-700 disabled:opacity-50 dark:bg-slate-800"
            >
              Test {TEST_LABEL[kind]}
            </button>
            <button
              type="button"
              onClick={() => void saveTemplate()}
              disabled={writesOff}
              className="flex items-center gap-2 rounded-lg bg-brand-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50"
            >
              {saving ? <Spinner className="h-4 w-4" /> : null}
              Save Changes
            </button>
          </div>
        </div>

        <div role="tablist" className="mb-4 flex gap-1 border-b border-gray-200">
          {KINDS.map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={kind === name}
              onClick={() => setKind(name)}
              className={`-mb-px border-b-2 px-4 py-2 text-sm font-medium ${
                kind === name
                  ? 'border-brand-600 text-brand-700 dark:text-brand-200'
                  : 'border-transparent text-gray-500'
              }`}
            >
              {name}
            </button>
          ))}
        </div>
      </div>

      {/* Settings and preview side by side from laptop widths up; the preview scrolls
          sideways inside its own column when the paper is wider. */}
      <div className="no-print grid gap-6 lg:grid-cols-[20rem_minmax(0,1fr)]">
        <div className="space-y-5 lg:max-h-[calc(100vh-12rem)] lg:overflow-y-auto lg:pr-2">
          <div>
            <label className="text-sm font-medium text-gray-700" htmlFor="accent-text">
              Primary accent colour
            </label>
            <div className="mt-1 flex items-center gap-2">
              <input
                type="color"
                aria-label="Accent colour picker"
                value={
                  /^#[0-9a-f]{6}$/i.test(template.accentColor) ? template.accentColor : '#7c3aed'
                }
                onChange={(event) => update({ accentColor: event.target.value })}
                className="h-9 w-12 cursor-pointer rounded border border-gray-300"
              />
              <input
                id="accent-text"
                type="text"
                value={template.accentColor}
                onChange={(event) => update({ accentColor: event.target.value })}
                className={`${FIELD} mt-0 font-mono`}
              />
            </div>
          </div>

          <ImageUploadField
            label="Clinic Logo"
            imageUrl={template.logoUrl}
            uploading={uploading}
            onChange={(event) => void chooseLogo(event)}
            onRemove={() => update({ logoUrl: null })}
          />

          {kind !== 'Consent Forms' ? (
            <div>
              <p className="mb-1 text-sm font-medium text-gray-700">Layout</p>
              <button
                type="button"
                onClick={() => setChooserOpen(true)}
                className="flex w-full items-center justify-between rounded-lg border border-gray-300 px-3 py-2 text-left text-sm"
              >
                <span className="font-medium text-gray-900">{layoutLabel}</span>
                <span className="text-xs text-brand-600 dark:text-brand-200">
                  Change template ({layouts.length} available)
                </span>
              </button>
            </div>
          ) : null}

          <div>
            <p className="text-sm font-semibold text-gray-900">Visible Fields</p>
            <p className="mt-1 text-xs text-gray-500">
              What prints on the {KIND_NOUN[kind]}. Unticking hides the field — it never invents
              one, so anything you haven't filled in stays blank either way. The clinic identity
              fields below (tagline through GST number) are set once in Clinic Details and shared
              across every document — not edited here.
            </p>
            <div className="mt-2 divide-y divide-gray-100">
              {switches.map((item) => (
                <VisibleFieldSwitch
                  key={item.key}
                  label={item.label}
                  sub={item.sub}
                  checked={template[item.key]}
                  onChange={(checked) => update({ [item.key]: checked })}
                  link={
                    'identity' in item && item.identity
                      ? { label: IDENTITY_LINK, onClick: onOpenClinicDetails }
                      : undefined
                  }
                />
              ))}
            </div>
          </div>

          {kind === 'Consent Forms' ? (
            <label className="block text-sm font-medium text-gray-700">
              Consent text
              <textarea
                rows={5}
                value={template.consentText ?? ''}
                placeholder={DEFAULT_CONSENT_TEXT}
                onChange={(event) => update({ consentText: event.target.value })}
                className={FIELD}
              />
            </label>
          ) : null}
          {kind === 'Invoices' ? (
            <label className="block text-sm font-medium text-gray-700">
              Terms & Conditions
              <textarea
                rows={4}
                value={template.termsText ?? ''}
                placeholder={DEFAULT_TERMS_LINES.join('\n')}
                onChange={(event) => update({ termsText: event.target.value })}
                className={FIELD}
              />
              <span className="mt-1 block text-xs font-normal text-gray-500">
                One line per bullet point.
              </span>
            </label>
          ) : null}
          {template.showFooter !== false ? (
            <label className="block text-sm font-medium text-gray-700">
              Footer / Disclaimer
              <textarea
                rows={2}
                value={template.footerText ?? ''}
                placeholder="e.g. This is a computer-generated document. No signature required."
                onChange={(event) => update({ footerText: event.target.value })}
                className={FIELD}
              />
              <span className="mt-1 block text-xs font-normal text-gray-500">
                Appears at the bottom of every {kind === 'Invoices' ? 'invoice' : 'document'} PDF.
              </span>
            </label>
          ) : null}

          {message ? (
            <p
              role="status"
              className={`text-sm ${isFailureMessage(message) ? 'text-red-600 dark:text-red-400' : 'text-green-700 dark:text-green-400'}`}
            >
              {message}
            </p>
          ) : null}
        </div>

        {/* Focusable, so a paper wider than its column scrolls from the keyboard too. */}
        <div
          role="region"
          aria-label="Live Preview"
          tabIndex={0}
          className="min-w-0 overflow-x-auto focus:ring-2 focus:ring-brand-500 focus:outline-none"
        >
          <p className="mb-2 text-sm font-semibold text-gray-700">Live Preview</p>
          <SamplePaper kind={kind} template={template} className="clinic-paper-preview" />
        </div>
      </div>

      <div className="print-only">
        <SamplePaper kind={kind} template={template} />
      </div>

      {chooserOpen && kind !== 'Consent Forms' ? (
        <LayoutChooser
          kind={kind}
          layouts={layouts}
          current={currentLayout}
          template={template}
          message={message}
          disabled={writesOff}
          onChoose={(id) => void chooseLayout(id)}
          onClose={() => setChooserOpen(false)}
        />
      ) : null}
    </div>
  );
}
