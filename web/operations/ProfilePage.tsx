import { Camera, ExternalLink, Upload } from 'lucide-react';
import { useRef, useState, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { readData, useRead } from '../foundation/backend/useRead';
import { ROLE_MENU_LABELS } from '../foundation/layout/navigation';
import { STAFF_PROFILE_UPDATED_EVENT } from '../foundation/layout/useStaffIdentity';
import type { ProfilePageProps } from '../foundation/shell/pageProps';
import { ReadView } from '../foundation/ui/ReadView';
import { Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { imageRefusal, passwordRefusal, staffImagePath } from './engagement/reviewLink';
import { CARD, INPUT, PRIMARY_BUTTON, SECONDARY_BUTTON } from './OperationsUi';

interface StaffRow {
  id: string;
  name: string;
  role: string;
  phone: string | null;
  email: string | null;
  photo_url: string | null;
  signature_url: string | null;
}

type ImageKind = 'photo' | 'signature';
const IMAGE_TARGETS: Record<
  ImageKind,
  { folder: string; column: 'photo_url' | 'signature_url'; failure: string }
> = {
  photo: { folder: 'staff-photos', column: 'photo_url', failure: 'Could not save photo: ' },
  signature: {
    folder: 'staff-signatures',
    column: 'signature_url',
    failure: 'Could not save signature: ',
  },
};

/** The signed-in staff member's own name, phone, photo, signature and password. */
export function ProfilePage({ onNavigate }: ProfilePageProps) {
  const { showToast } = useToast();
  const [name, setName] = useState('');
  const [phone, setPhone] = useState('');
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState<ImageKind | null>(null);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [updatingPassword, setUpdatingPassword] = useState(false);
  const photoInput = useRef<HTMLInputElement>(null);
  const signatureInput = useRef<HTMLInputElement>(null);

  const read = useRead(async () => {
    const { data: session } = await backendClient.auth.getSession();
    const user = session?.session?.user;
    if (!user) return { data: { staff: null }, error: null };
    const { data, error } = await backendClient
      .from<StaffRow>('staff')
      .select('id, name, role, phone, email, photo_url, signature_url')
      .eq('user_id', user.id)
      .maybeSingle();
    if (error) return { data: null, error };
    setName(data?.name ?? '');
    setPhone(data?.phone ?? '');
    return { data: { staff: data ?? null }, error: null };
  }, []);
  const staff = readData(read)?.staff ?? null;
  const setStaff = (next: StaffRow) => read.update(() => ({ staff: next }));

  const saveDetails = async (event: FormEvent) => {
    event.preventDefault();
    if (!staff) return;
    setSaving(true);
    const changes = { name: name.trim(), phone: phone.trim() || null };
    const { error } = await backendClient.from('staff').update(changes).eq('id', staff.id);
    setSaving(false);
    if (error) {
      showToast(`Could not save: ${error.message}`, 'error');
      return;
    }
    setStaff({ ...staff, ...changes });
    window.dispatchEvent(new Event(STAFF_PROFILE_UPDATED_EVENT));
    showToast('Profile saved.');
  };

  const upload = async (kind: ImageKind, file: File | undefined) => {
    if (!file || !staff) return;
    const refusal = imageRefusal(file);
    if (refusal) {
      showToast(refusal, 'error');
      return;
    }
    const target = IMAGE_TARGETS[kind];
    const path = staffImagePath(target.folder, staff.id, file.name, Date.now());
    setUploading(kind);
    const bucket = backendClient.storage.from('clinic-assets');
    const { error: uploadError } = await bucket.upload(path, file, {
      cacheControl: '3600',
      upsert: false,
    });
    if (uploadError) {
      setUploading(null);
      showToast(`Upload failed: ${uploadError.message}`, 'error');
      return;
    }
    const address = bucket.getPublicUrl(path).data.publicUrl;
    const { error } = await backendClient
      .from('staff')
      .update({ [target.column]: address })
      .eq('id', staff.id);
    setUploading(null);
    if (error) {
      showToast(`${target.failure}${error.message}`, 'error');
      return;
    }
    setStaff({ ...staff, [target.column]: address });
    if (kind === 'photo') {
      window.dispatchEvent(new Event(STAFF_PROFILE_UPDATED_EVENT));
      showToast('Profile photo updated.');
    }
  };

  const removeSignature = async () => {
    if (!staff) return;
    const { error } = await backendClient
      .from('staff')
      .update({ signature_url: null })
      .eq('id', staff.id);
    if (error) showToast(`Could not remove signature: ${error.message}`, 'error');
    else setStaff({ ...staff, signature_url: null });
  };

  const updatePassword = async (event: FormEvent) => {
    event.preventDefault();
    const refusal = passwordRefusal(password, confirmation);
    if (refusal) {
      showToast(refusal, 'error');
      return;
    }
    setUpdatingPassword(true);
    const { error } = await backendClient.auth.updateUser({ password });
    setUpdatingPassword(false);
    if (error) {
      showToast(`Could not update password: ${error.message}`, 'error');
      return;
    }
    setPassword('');
    setConfirmation('');
    showToast('Password updated.');
  };

  const chooser = (kind: ImageKind, ref: React.RefObject<HTMLInputElement | null>) => (
    <input
      ref={ref}
      type="file"
      accept="image/png,image/jpeg,image/webp"
      aria-label={kind === 'photo' ? 'Profile photo file' : 'Signature file'}
      className="hidden"
      onChange={(event) => {
        const file = event.target.files?.[0];
        event.target.value = '';
        void upload(kind, file);
      }}
    />
  );

  if (read.status !== 'data') {
    return (
      <div>
        <h1 className="text-2xl font-bold text-ink dark:text-white">Profile Settings</h1>
        <ReadView read={read} what="your staff record" className="mt-4 p-4">
          {() => null}
        </ReadView>
      </div>
    );
  }
  if (!staff) {
    return (
      <div>
        <h1 className="text-2xl font-bold text-ink dark:text-white">Profile Settings</h1>
        <p className="mt-2 text-sm text-ink-muted">
          You don&apos;t have a staff profile in this clinic yet, so there&apos;s nothing to show
          here.
        </p>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-5">
      <h1 className="text-2xl font-bold text-ink dark:text-white">Profile Settings</h1>
      <section className={`${CARD} flex flex-wrap items-center gap-4 p-5`}>
        <div className="relative">
          {staff.photo_url ? (
            <img
              src={staff.photo_url}
              alt={staff.name}
              className="h-20 w-20 rounded-full object-cover"
            />
          ) : (
            <div className="flex h-20 w-20 items-center justify-center rounded-full bg-brand-600 text-2xl font-bold text-white">
              {staff.name.charAt(0).toUpperCase()}
            </div>
          )}
          <button
            type="button"
            aria-label="Change photo"
            onClick={() => photoInput.current?.click()}
            className="absolute -right-1 -bottom-1 rounded-full border-2 border-white bg-brand-900 p-1.5 text-white"
          >
            {uploading === 'photo' ? (
              <Spinner className="h-3.5 w-3.5" />
            ) : (
              <Camera aria-hidden="true" className="h-3.5 w-3.5" />
            )}
          </button>
          {chooser('photo', photoInput)}
        </div>
        <div>
          <p className="text-lg font-semibold text-ink dark:text-white">{staff.name}</p>
          <span className="inline-block rounded-full bg-brand-50 px-2.5 py-0.5 text-xs font-semibold text-brand-800">
            {ROLE_MENU_LABELS[staff.role] ?? staff.role}
          </span>
          <p className="mt-1 text-sm text-ink-muted">{staff.email}</p>
        </div>
      </section>
      <div className="grid gap-5 lg:grid-cols-2">
        <form
          onSubmit={(event) => void saveDetails(event)}
          className={`${CARD} flex flex-col gap-3 p-5`}
        >
          <h2 className="font-semibold text-ink dark:text-white">Personal Information</h2>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Full name
            <input
              required
              value={name}
              onChange={(event) => setName(event.target.value)}
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Phone
            <input
              value={phone}
              onChange={(event) => setPhone(event.target.value)}
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Email
            <input value={staff.email ?? ''} readOnly disabled className={`${INPUT} bg-gray-50`} />
            <span className="text-xs font-normal text-ink-muted">
              This is what you sign in with — contact an admin to change it.
            </span>
          </label>
          <button type="submit" disabled={saving} className={`${PRIMARY_BUTTON} self-start`}>
            {saving ? 'Saving...' : 'Save Changes'}
          </button>
        </form>
        <form
          onSubmit={(event) => void updatePassword(event)}
          className={`${CARD} flex flex-col gap-3 p-5`}
        >
          <h2 className="font-semibold text-ink dark:text-white">Security</h2>
          <p className="text-sm text-ink-muted">Set a new password for your account.</p>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            New Password
            <input
              type="password"
              autoComplete="new-password"
              placeholder="Min 8 characters"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Confirm New Password
            <input
              type="password"
              autoComplete="new-password"
              value={confirmation}
              onChange={(event) => setConfirmation(event.target.value)}
              className={INPUT}
            />
          </label>
          <button
            type="submit"
            disabled={updatingPassword || !password}
            className={`${PRIMARY_BUTTON} self-start`}
          >
            {updatingPassword ? 'Updating...' : 'Update Password'}
          </button>
        </form>
        <section className={`${CARD} flex flex-col gap-3 p-5`}>
          <h2 className="font-semibold text-ink dark:text-white">My Signature</h2>
          <p className="text-sm text-ink-muted">
            Used on invoices and prescriptions you&apos;re the treating doctor on.
          </p>
          {staff.signature_url ? (
            <div className="flex items-center gap-3">
              <img
                src={staff.signature_url}
                alt="Your signature"
                className="h-16 max-w-48 rounded border border-gray-200 bg-white object-contain p-1"
              />
              <button
                type="button"
                onClick={() => void removeSignature()}
                className={SECONDARY_BUTTON}
              >
                Remove
              </button>
            </div>
          ) : (
            <button
              type="button"
              onClick={() => signatureInput.current?.click()}
              className="flex flex-col items-center gap-1 rounded-xl border-2 border-dashed border-gray-300 p-6 text-sm text-ink-muted hover:border-brand-400 dark:border-slate-700"
            >
              {uploading === 'signature' ? (
                <Spinner className="h-5 w-5" />
              ) : (
                <Upload aria-hidden="true" className="h-5 w-5" />
              )}
              <span className="font-semibold text-ink">Upload signature</span>
              <span className="text-xs">PNG, JPEG, or WebP · maximum 6 MB</span>
            </button>
          )}
          {chooser('signature', signatureInput)}
        </section>
        <section className={`${CARD} flex flex-col gap-3 p-5`}>
          <h2 className="font-semibold text-ink dark:text-white">Quick Access</h2>
          <QuickLink
            title="Control Center"
            line="Staff, clinic & settings"
            onClick={() => onNavigate('settings', 'staff')}
          />
          <QuickLink
            title="Clinic Info"
            line="Name, address & branding"
            onClick={() => onNavigate('settings', 'clinic_details')}
          />
          <div className="rounded-xl bg-brand-50 p-4 dark:bg-slate-800">
            <p className="font-semibold text-ink dark:text-white">Manage clinic settings</p>
            <p className="mt-1 text-sm text-ink-muted">
              Clinic details, staff, pricing and account actions are in the Control Center.
            </p>
            <button
              type="button"
              onClick={() => onNavigate('settings')}
              className={`${PRIMARY_BUTTON} mt-3`}
            >
              Open Control Center
            </button>
          </div>
        </section>
      </div>
    </div>
  );
}

function QuickLink({ title, line, onClick }: { title: string; line: string; onClick(): void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex items-center justify-between rounded-lg border border-gray-200 px-4 py-3 text-left hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
    >
      <span>
        <span className="block text-sm font-semibold text-ink dark:text-white">{title}</span>
        <span className="block text-xs text-ink-muted">{line}</span>
      </span>
      <ExternalLink aria-hidden="true" className="h-4 w-4 text-ink-muted" />
    </button>
  );
}
