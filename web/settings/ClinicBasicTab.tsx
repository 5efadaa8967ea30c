import { CalendarClock, FileText, Upload } from 'lucide-react';
import type { ReactNode } from 'react';
import { applyBrandColors } from '../foundation/branding/brandTheme';
import { FormField } from '../foundation/ui/FormField';
import { Spinner } from '../foundation/ui/Spinner';
import type { BrandImage } from './clinicDetailsTabs';
import { INPUT_CLASS } from './SettingsCard';

const isHexColor = (color: string) => /^#[0-9a-fA-F]{6}$/.test(color);

export interface BasicForm {
  clinicName: string;
  tagline: string;
  phone: string;
  bookingAlertPhone: string;
  email: string;
  primaryColor: string;
  secondaryColor: string;
}

interface ClinicBasicTabProps {
  form: BasicForm;
  onChange(changes: Partial<BasicForm>): void;
  logoUrl: string | null;
  faviconUrl: string | null;
  uploading: Record<BrandImage, boolean>;
  /** False until the settings row has been read. */
  canUpload: boolean;
  onUpload(kind: BrandImage, file: File): void;
  onOpenPrintLayout(): void;
  onOpenTimings(): void;
}

function ImagePicker({
  kind,
  title,
  url,
  empty,
  buttonLabel,
  accept,
  hint,
  busy,
  disabled,
  onFile,
}: {
  kind: BrandImage;
  title: string;
  url: string | null;
  empty: string;
  buttonLabel: string;
  accept: string;
  hint: string;
  busy: boolean;
  disabled: boolean;
  onFile(kind: BrandImage, file: File): void;
}) {
  return (
    <div className="flex items-center gap-4">
      <div className="flex h-20 w-20 shrink-0 items-center justify-center overflow-hidden rounded-lg border border-gray-200 bg-gray-50">
        {url ? (
          <img src={url} alt={title} className="h-full w-full object-contain" />
        ) : (
          <span className="text-xs text-ink-muted">{empty}</span>
        )}
      </div>
      <div>
        <p className="text-sm font-medium text-ink">{title}</p>
        <label
          className={`mt-1 inline-flex cursor-pointer items-center gap-2 rounded-lg border border-gray-300 px-3 py-1.5 text-sm text-ink hover:bg-gray-50 ${
            disabled || busy ? 'pointer-events-none opacity-60' : ''
          }`}
        >
          {busy ? <Spinner /> : <Upload aria-hidden="true" className="h-4 w-4" />}
          {buttonLabel}
          <input
            type="file"
            accept={accept}
            className="sr-only"
            disabled={disabled || busy}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              if (file) onFile(kind, file);
            }}
          />
        </label>
        <p className="mt-1 text-xs text-ink-muted">{hint}</p>
      </div>
    </div>
  );
}

function ColorField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange(color: string): void;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium text-ink">{label}</span>
      <div className="flex items-center gap-2">
        <input
          type="color"
          aria-label={`${label} picker`}
          value={isHexColor(value) ? value : '#000000'}
          onChange={(event) => onChange(event.target.value)}
          className="h-9 w-12 rounded border border-gray-300"
        />
        <input
          type="text"
          aria-label={label}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          className={`${INPUT_CLASS} w-32 font-mono`}
        />
      </div>
    </div>
  );
}

function Shortcut({
  icon,
  title,
  text,
  onClick,
}: {
  icon: ReactNode;
  title: string;
  text: string;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex flex-1 items-center gap-3 rounded-lg border border-gray-200 p-3 text-left hover:bg-gray-50"
    >
      {icon}
      <span>
        <span className="block text-sm font-medium text-ink">{title}</span>
        <span className="block text-xs text-ink-muted">{text}</span>
      </span>
    </button>
  );
}

export function ClinicBasicTab(props: ClinicBasicTabProps) {
  const { form, onChange } = props;
  const field = (
    label: string,
    key: keyof BasicForm,
    extra: { type?: string; placeholder?: string } = {},
  ) => ({
    label,
    value: form[key],
    onChange: (value: string) => onChange({ [key]: value }),
    ...extra,
  });
  return (
    <>
      <div className="grid gap-4 md:grid-cols-2">
        <ImagePicker
          kind="logo"
          title="Clinic Logo"
          url={props.logoUrl}
          empty="No logo"
          buttonLabel="Upload Logo"
          accept="image/png,image/jpeg,image/webp"
          hint="PNG/JPG/WEBP, max 1MB. Used in the sidebar and login page."
          busy={props.uploading.logo}
          disabled={!props.canUpload}
          onFile={props.onUpload}
        />
        <ImagePicker
          kind="favicon"
          title="Favicon"
          url={props.faviconUrl}
          empty="No favicon"
          buttonLabel="Upload Favicon"
          accept="image/png,image/x-icon,image/vnd.microsoft.icon,.ico"
          hint="PNG/ICO, square, max 200KB."
          busy={props.uploading.favicon}
          disabled={!props.canUpload}
          onFile={props.onUpload}
        />
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <FormField field={field('Clinic Name *', 'clinicName')} />
        <FormField
          field={field('Tagline', 'tagline', {
            placeholder: 'e.g. Comprehensive Dental & Orthodontic Care',
          })}
        />
        <FormField field={field('Phone *', 'phone')} />
        <FormField
          field={field('Booking Alert Number', 'bookingAlertPhone', {
            placeholder: 'Optional — a personal WhatsApp number for new-booking alerts',
          })}
        >
          <p className="text-xs text-ink-muted">
            Gets a WhatsApp alert every time someone books through your public link — separate from
            the Phone number shown to patients.
          </p>
        </FormField>
        <FormField field={field('Email *', 'email', { type: 'email' })} />
      </div>
      <div>
        <p className="text-sm font-semibold text-ink">Brand Colors</p>
        <p className="mb-3 text-xs text-ink-muted">
          Recolors the sidebar, buttons, and table headers.
        </p>
        <div className="flex flex-wrap gap-6">
          <ColorField
            label="Primary Color"
            value={form.primaryColor}
            onChange={(color) => {
              onChange({ primaryColor: color });
              if (isHexColor(color)) applyBrandColors(color);
            }}
          />
          <ColorField
            label="Secondary Color"
            value={form.secondaryColor}
            onChange={(color) => {
              onChange({ secondaryColor: color });
              if (isHexColor(color)) applyBrandColors(null, color);
            }}
          />
        </div>
      </div>
      <div className="flex flex-col gap-3 md:flex-row">
        <Shortcut
          icon={<FileText aria-hidden="true" className="h-5 w-5 text-brand-600" />}
          title="Document appearance"
          text="Pick a layout and choose what prints on it"
          onClick={props.onOpenPrintLayout}
        />
        <Shortcut
          icon={<CalendarClock aria-hidden="true" className="h-5 w-5 text-brand-600" />}
          title="Operating hours"
          text="When patients can book, day by day"
          onClick={props.onOpenTimings}
        />
      </div>
    </>
  );
}
