import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { applyBrandColors, setFavicon } from '../foundation/branding/brandTheme';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { FormField } from '../foundation/ui/FormField';
import { PageHeader } from '../foundation/ui/PageHeader';
import { SectionLoader } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { ensureClinicSlug } from '../scheduling/ensureClinicSlug';
import { ClinicBasicTab, type BasicForm } from './ClinicBasicTab';
import { ClinicBranchesTab } from './ClinicBranchesTab';
import {
  blankToNull,
  brandFileName,
  brandImageProblem,
  CLINIC_DETAILS_TABS,
  emptyToNull,
  imageType,
  percentFromText,
  type BrandImage,
  type ClinicDetailsTab,
} from './clinicDetailsTabs';
import {
  DEFAULT_BRAND_COLORS,
  insertClinicSettingsRow,
  readClinicSettingsRow,
  settingsWithDefaults,
  updateClinicSettingsRow,
  type ClinicSettingsRow,
  type OperatingHours,
} from './clinicSettingsRow';
import { ClinicTimingsTab } from './ClinicTimingsTab';
import { ErrorBox, SaveButton, SettingsCard } from './SettingsCard';

export interface ClinicDetailsPageProps {
  initialTab?: ClinicDetailsTab;
  onOpenPrintLayout(): void;
}

interface Form extends BasicForm {
  licenseNumber: string;
  licenseAuthority: string;
  licenseExpiry: string;
  gstNumber: string;
  cgst: string;
  sgst: string;
  address: string;
  locationLink: string;
}

const EMPTY_FORM: Form = {
  clinicName: '',
  tagline: '',
  phone: '',
  bookingAlertPhone: '',
  email: '',
  primaryColor: DEFAULT_BRAND_COLORS.primary_color,
  secondaryColor: DEFAULT_BRAND_COLORS.secondary_color,
  licenseNumber: '',
  licenseAuthority: '',
  licenseExpiry: '',
  gstNumber: '',
  cgst: '9',
  sgst: '9',
  address: '',
  locationLink: '',
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function formFromRow(row: ClinicSettingsRow): { form: Form; hours: OperatingHours } {
  const read = settingsWithDefaults(row);
  return {
    form: {
      clinicName: text(row.clinic_name),
      tagline: text(row.tagline),
      phone: text(row.phone),
      bookingAlertPhone: text(row.booking_alert_phone),
      email: text(row.email),
      primaryColor: read.primary_color,
      secondaryColor: read.secondary_color,
      licenseNumber: text(row.license_number),
      licenseAuthority: text(row.license_authority),
      licenseExpiry: text(row.license_expiry),
      gstNumber: text(row.gst_number),
      cgst: String(read.gst_cgst_percent),
      sgst: String(read.gst_sgst_percent),
      address: text(row.address),
      locationLink: text(row.location_link),
    },
    hours: read.operating_hours,
  };
}

type ReadState = { status: 'loading' } | { status: 'failed'; message: string } | { status: 'read' };

/** The clinic's identity, brand, licence, tax, address, hours and branches. */
export function ClinicDetailsPage({
  initialTab = 'basic',
  onOpenPrintLayout,
}: ClinicDetailsPageProps) {
  const { clinicId, loading: scopeLoading } = useCurrentClinic();
  const { can } = usePermissions();
  const { showToast } = useToast();
  const [tab, setTab] = useState<ClinicDetailsTab>(initialTab);
  const [shownInitialTab, setShownInitialTab] = useState(initialTab);
  if (initialTab !== shownInitialTab) {
    setShownInitialTab(initialTab);
    setTab(initialTab);
  }
  const [read, setRead] = useState<ReadState>({ status: 'loading' });
  const [form, setForm] = useState<Form>(EMPTY_FORM);
  const [hours, setHours] = useState<OperatingHours>({});
  const [logoUrl, setLogoUrl] = useState<string | null>(null);
  const [faviconUrl, setFaviconUrl] = useState<string | null>(null);
  const [uploading, setUploading] = useState<Record<BrandImage, boolean>>({
    logo: false,
    favicon: false,
  });
  const [saving, setSaving] = useState(false);
  const row = useRef<{ id: string | null; clinicId: string | null; foundNone: boolean }>({
    id: null,
    clinicId: null,
    foundNone: false,
  });

  const load = useCallback(async () => {
    if (scopeLoading) return;
    setRead({ status: 'loading' });
    const { data, error } = await readClinicSettingsRow(backendClient, clinicId);
    if (error) {
      setRead({ status: 'failed', message: error.message });
      return;
    }
    if (data) {
      row.current = { id: data.id, clinicId: data.clinic_id, foundNone: false };
      const filled = formFromRow(data);
      setForm(filled.form);
      setHours(filled.hours);
      setLogoUrl(data.logo_url || null);
      setFaviconUrl(data.favicon_url || null);
    } else {
      row.current = { id: null, clinicId, foundNone: true };
      setHours(settingsWithDefaults(null).operating_hours);
      if (clinicId) {
        const inserted = await insertClinicSettingsRow(backendClient, clinicId);
        if (inserted.id) row.current.id = inserted.id;
      }
    }
    setRead({ status: 'read' });
  }, [clinicId, scopeLoading]);

  useEffect(() => {
    void load();
  }, [load]);

  // Colours tried here and not saved must not outlive the page.
  const clinicOfPage = useRef(clinicId);
  clinicOfPage.current = clinicId;
  useEffect(
    () => () => {
      const columns = 'primary_color, secondary_color';
      void readClinicSettingsRow(backendClient, clinicOfPage.current, columns).then(({ data }) => {
        const stored = settingsWithDefaults(data);
        applyBrandColors(stored.primary_color, stored.secondary_color);
      });
    },
    [],
  );

  /** The row every save writes to; a row is inserted only after a read that found none. */
  const rowToWrite = async (): Promise<string | null> => {
    if (row.current.id) return row.current.id;
    if (!row.current.foundNone || !clinicId) return null;
    const inserted = await insertClinicSettingsRow(backendClient, clinicId);
    row.current.id = inserted.id;
    return inserted.id;
  };

  const noRow = () => showToast('Could not save — no clinic record found.', 'error');

  const save = async (columns: Record<string, unknown>, done: string): Promise<boolean> => {
    const id = await rowToWrite();
    if (!id) {
      noRow();
      return false;
    }
    setSaving(true);
    const error = await updateClinicSettingsRow(backendClient, id, columns);
    setSaving(false);
    if (error) {
      showToast(`Could not save: ${error.message}`, 'error');
      return false;
    }
    if (done) showToast(done);
    return true;
  };

  const saveBasic = async () => {
    const saved = await save(
      {
        clinic_name: form.clinicName,
        tagline: emptyToNull(form.tagline),
        phone: form.phone,
        booking_alert_phone: blankToNull(form.bookingAlertPhone),
        email: form.email,
        primary_color: form.primaryColor,
        secondary_color: form.secondaryColor,
      },
      '',
    );
    if (!saved) return;
    applyBrandColors(form.primaryColor, form.secondaryColor);
    const owner = row.current.clinicId ?? clinicId;
    const name = form.clinicName.trim();
    if (owner && name) {
      const renamed = await backendClient.from('clinics').update({ name }).eq('id', owner);
      if (renamed.error) console.error('Could not rename the clinic:', renamed.error.message);
      await ensureClinicSlug(owner);
    }
    showToast('Clinic details saved and applied.');
  };

  const upload = async (kind: BrandImage, file: File) => {
    const problem = brandImageProblem(kind, file);
    if (problem) {
      showToast(problem, 'error');
      return;
    }
    const id = await rowToWrite();
    if (!id) {
      noRow();
      return;
    }
    setUploading((flags) => ({ ...flags, [kind]: true }));
    const finish = () => setUploading((flags) => ({ ...flags, [kind]: false }));
    const path = brandFileName(kind, file.name, Date.now());
    const bucket = backendClient.storage.from('clinic-branding');
    const stored = await bucket.upload(path, file, { upsert: true, contentType: imageType(file) });
    if (stored.error) {
      showToast(`Could not upload ${kind}: ${stored.error.message}`, 'error');
      finish();
      return;
    }
    const address = bucket.getPublicUrl(path).data.publicUrl;
    const error = await updateClinicSettingsRow(backendClient, id, { [`${kind}_url`]: address });
    if (error) {
      showToast(`Could not save: ${error.message}`, 'error');
      finish();
      return;
    }
    finish();
    if (kind === 'logo') {
      setLogoUrl(address);
      showToast('Logo uploaded. Click Save Changes to apply everywhere.');
    } else {
      setFaviconUrl(address);
      setFavicon(address);
      showToast('Favicon uploaded. Click Save Changes to apply everywhere.');
    }
  };

  const change = (changes: Partial<Form>) => setForm((current) => ({ ...current, ...changes }));
  const field = (
    label: string,
    key: keyof Form,
    extra: { type?: string; placeholder?: string } = {},
  ) => ({
    label,
    value: form[key],
    onChange: (value: string) => change({ [key]: value }),
    ...extra,
  });

  const mayEdit = can('staff', 'edit');
  const ready = read.status === 'read';
  const saveButton = (onClick: () => void) => (
    <SaveButton busy={saving} disabled={!ready || !mayEdit} onClick={onClick} />
  );

  return (
    <div>
      <PageHeader
        title="Clinic Details"
        subtitle={`Identity, licence and hours for ${form.clinicName || 'your clinic'}.`}
      />
      <div
        role="tablist"
        aria-label="Clinic details"
        className="mb-6 flex flex-wrap gap-1 border-b border-gray-200"
      >
        {CLINIC_DETAILS_TABS.map((entry) => (
          <button
            key={entry.key}
            type="button"
            role="tab"
            aria-selected={entry.key === tab}
            onClick={() => setTab(entry.key)}
            className={`-mb-px border-b-2 px-4 py-2 text-sm font-medium ${
              entry.key === tab
                ? 'border-brand-600 text-brand-700 dark:text-brand-200'
                : 'border-transparent text-ink-muted hover:text-ink'
            }`}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {read.status === 'failed' && (
        <div>
          <ErrorBox message={`Could not read the clinic's settings: ${read.message}`} />
          <button
            type="button"
            onClick={() => void load()}
            className="mb-4 rounded-lg border border-gray-300 px-3 py-1.5 text-sm text-ink hover:bg-gray-50"
          >
            Try again
          </button>
        </div>
      )}
      {read.status === 'loading' ? (
        <SectionLoader />
      ) : (
        <>
          {tab === 'basic' && (
            <SettingsCard
              title="Basic details"
              subtitle="Identity and contact information for this branch"
            >
              <ClinicBasicTab
                form={form}
                onChange={change}
                logoUrl={logoUrl}
                faviconUrl={faviconUrl}
                uploading={uploading}
                canUpload={ready && mayEdit}
                onUpload={(kind, file) => void upload(kind, file)}
                onOpenPrintLayout={onOpenPrintLayout}
                onOpenTimings={() => setTab('timings')}
              />
              {saveButton(() => void saveBasic())}
            </SettingsCard>
          )}
          {tab === 'license' && (
            <SettingsCard title="Practice licence" subtitle="Registration details for this branch">
              <FormField
                field={field('Registration Number', 'licenseNumber', {
                  placeholder: 'e.g. Dental Council reg. no.',
                })}
              />
              <FormField
                field={field('Issuing Authority', 'licenseAuthority', {
                  placeholder: 'e.g. State Dental Council',
                })}
              />
              <FormField field={field('Expiry Date', 'licenseExpiry', { type: 'date' })} />
              <p className="text-xs text-ink-muted">
                All optional — leave blank if your practice isn't separately registered.
              </p>
              {saveButton(
                () =>
                  void save(
                    {
                      license_number: emptyToNull(form.licenseNumber),
                      license_authority: emptyToNull(form.licenseAuthority),
                      license_expiry: emptyToNull(form.licenseExpiry),
                    },
                    'License details saved.',
                  ),
              )}
            </SettingsCard>
          )}
          {tab === 'taxation' && (
            <SettingsCard title="Taxation" subtitle="Used on invoices for this branch">
              <FormField
                field={field('GST No.', 'gstNumber', { placeholder: 'Enter GST No. (optional)' })}
              />
              <div>
                <p className="text-sm font-medium text-ink">GST Rates</p>
                <p className="mb-2 text-xs text-ink-muted">
                  Applied to new invoices when finalized — reprinting an old invoice keeps the rate
                  it was charged at.
                </p>
                <div className="grid grid-cols-2 gap-4">
                  <FormField field={field('CGST %', 'cgst', { type: 'number' })} />
                  <FormField field={field('SGST %', 'sgst', { type: 'number' })} />
                </div>
              </div>
              {saveButton(() => void saveTaxation())}
            </SettingsCard>
          )}
          {tab === 'location' && (
            <SettingsCard title="Location" subtitle="Where this branch operates">
              <FormField field={field('Address *', 'address')} />
              <FormField
                field={field('Google Maps Link (optional)', 'locationLink', {
                  placeholder: 'https://maps.app.goo.gl/...',
                })}
              >
                <p className="text-xs text-ink-muted">
                  Open your clinic's pin in Google Maps, tap Share, and paste the link here. This
                  exact link is what's sent to patients in the confirmation message — leave it blank
                  and we'll fall back to a Google search of your address above (less precise).
                </p>
              </FormField>
              {saveButton(
                () =>
                  void save(
                    { address: form.address, location_link: emptyToNull(form.locationLink) },
                    'Location saved.',
                  ),
              )}
            </SettingsCard>
          )}
          {tab === 'timings' && (
            <SettingsCard
              title="Operating hours"
              subtitle="Set this branch's working hours for each day"
            >
              <ClinicTimingsTab hours={hours} onChange={setHours} />
              {saveButton(() => void save({ operating_hours: hours }, 'Operating hours saved.'))}
            </SettingsCard>
          )}
          {tab === 'branches' && (
            <SettingsCard
              title="Branches"
              subtitle="Every clinic on this account. Patients are shared across all of them — appointments, staff and billing are separate per branch."
            >
              <ClinicBranchesTab />
            </SettingsCard>
          )}
        </>
      )}
    </div>
  );

  function saveTaxation() {
    const cgst = percentFromText(form.cgst);
    const sgst = percentFromText(form.sgst);
    if ([cgst, sgst].some((rate) => rate < 0 || rate > 100)) {
      showToast('Could not save: a GST rate must be between 0 and 100.', 'error');
      return;
    }
    return save(
      { gst_number: emptyToNull(form.gstNumber), gst_cgst_percent: cgst, gst_sgst_percent: sgst },
      'Taxation details saved.',
    );
  }
}
