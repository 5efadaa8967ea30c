import { Check, Eye, EyeOff, Upload } from 'lucide-react';
import { useRef, useState, type FormEvent } from 'react';
import {
  ASSIGNABLE_ROLES,
  copyPermissions,
  describePermissions,
  ROLE_INFO,
  ROLE_PRESETS,
  type PermissionSet,
  type Role,
} from '../../foundation/permissions/permissionTables';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { Spinner } from '../../foundation/ui/Spinner';
import { callManageStaff } from './callManageStaff';
import { PermissionTable, toggled } from './PermissionTable';
import { readableCount } from './staffRecords';
import { ERROR_BOX, HINT, INPUT, LABEL, PANEL, PRIMARY, SECONDARY } from './staffStyles';
import { MAX_IMAGE_BYTES, safeFileName, storeImage } from './staffUploads';
import { suggestPassword } from './suggestPassword';

export interface NewCredentials {
  login: string;
  password: string;
  name: string;
}

const DOCTOR_ROLES: readonly Role[] = ['in_house_doctor', 'associate', 'consultant', 'doctor'];

interface Form {
  name: string;
  email: string;
  username: string;
  phone: string;
  password: string;
  role: Role;
  signatureUrl: string | null;
}

const EMPTY_FORM: Form = {
  name: '',
  email: '',
  username: '',
  phone: '',
  password: '',
  role: 'receptionist',
  signatureUrl: null,
};

/** The staff-account function's own refusal of an e-mail address that has an account. */
const ADDRESS_TAKEN = 'A user with this email address has already been registered';

/**
 * The refusal the dialog shows for a failed create: the duplicate address in plain words, any
 * other refusal (a bad field, a right the user lacks) as the function gave it.
 */
export function createFailureText(message: string): string {
  if (message.startsWith(ADDRESS_TAKEN)) return 'That email is already in use.';
  return message || 'Could not add this staff member.';
}

export function AddStaffDialog({
  open,
  onClose,
  onCreated,
}: {
  open: boolean;
  onClose(): void;
  onCreated(credentials: NewCredentials): void;
}) {
  const [form, setForm] = useState<Form>(EMPTY_FORM);
  const [permissions, setPermissions] = useState<PermissionSet>(() =>
    copyPermissions(ROLE_PRESETS.receptionist),
  );
  const [step, setStep] = useState<'who' | 'access'>('who');
  const [tableOpen, setTableOpen] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const picker = useRef<HTMLInputElement>(null);

  const reset = () => {
    setForm(EMPTY_FORM);
    setPermissions(copyPermissions(ROLE_PRESETS.receptionist));
    setStep('who');
    setTableOpen(false);
    setShowPassword(false);
    setError('');
  };

  if (!open) return null;

  const set = (field: keyof Form) => (value: string) => setForm((f) => ({ ...f, [field]: value }));
  // A signature belongs to the doctor roles only; it goes with a switch away from them, which
  // hides its upload area.
  const chooseRole = (role: Role) => {
    setForm((f) => ({
      ...f,
      role,
      signatureUrl: DOCTOR_ROLES.includes(role) ? f.signatureUrl : null,
    }));
    setPermissions(copyPermissions(ROLE_PRESETS[role]));
  };

  const pickSignature = async (file: File | undefined) => {
    if (picker.current) picker.current.value = '';
    if (!file) return;
    if (!file.type.startsWith('image/')) return setError('Please select an image file.');
    if (file.size > MAX_IMAGE_BYTES) return setError('Image must be 6 MB or smaller.');
    setError('');
    setUploading(true);
    const path = `staff-signatures/new-${Date.now()}-${safeFileName(file.name)}`;
    const stored = await storeImage('clinic-assets', path, file, {
      cacheControl: '3600',
      upsert: false,
    });
    setUploading(false);
    if (stored.error !== null) setError(`Upload failed: ${stored.error}`);
    else setForm((f) => ({ ...f, signatureUrl: stored.url }));
  };

  const next = (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setStep('access');
  };

  const add = async () => {
    setError('');
    setSaving(true);
    const { error: failure } = await callManageStaff(
      {
        action: 'create-staff-account',
        email: form.email,
        password: form.password,
        name: form.name,
        role: form.role,
        username: form.username || null,
        phone: form.phone || null,
        signature_url: form.signatureUrl,
        permissions,
      },
      'Failed to add staff member',
    );
    setSaving(false);
    if (failure !== null) return setError(createFailureText(failure));
    onCreated({ login: form.email, password: form.password, name: form.name });
    reset();
  };

  const close = () => {
    reset();
    onClose();
  };

  const name = form.name.trim();
  const summary = describePermissions(ROLE_INFO[form.role].label, name, permissions);

  return (
    <div className="fixed inset-0 z-[70]">
      <div className="absolute inset-0 bg-black/40" />
      <aside role="dialog" aria-modal="true" aria-label="Add a staff member" className={PANEL}>
        <header className="flex items-start justify-between border-b border-gray-100 px-6 py-4 dark:border-slate-800">
          <div>
            <h2 className="text-lg font-semibold text-ink dark:text-white">Add a staff member</h2>
            <p className="text-sm text-ink-muted">
              {step === 'who' ? 'Their details and role' : 'What they can control'}
            </p>
            <ol className="mt-2 flex gap-4 text-xs font-medium">
              <li
                className={
                  step === 'access' ? 'text-green-700' : 'text-brand-800 dark:text-brand-300'
                }
              >
                {step === 'access' && <Check aria-hidden="true" className="mr-1 inline h-3 w-3" />}①
                Who they are
              </li>
              <li
                className={
                  step === 'access' ? 'text-brand-800 dark:text-brand-300' : 'text-ink-muted'
                }
              >
                ② What they can control
              </li>
            </ol>
          </div>
          <CloseButton onClick={close} className="rounded-lg p-1 text-gray-400 hover:bg-gray-100" />
        </header>

        {step === 'who' ? (
          <form onSubmit={next} className="flex min-h-0 flex-1 flex-col">
            <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
              <label className="block">
                <span className={LABEL}>Full name</span>
                <input
                  required
                  className={INPUT}
                  placeholder="Priya Sharma"
                  value={form.name}
                  onChange={(e) => set('name')(e.target.value)}
                />
              </label>
              <label className="block">
                <span className={LABEL}>Email</span>
                <input
                  required
                  type="email"
                  className={INPUT}
                  placeholder="priya@yourclinic.in"
                  value={form.email}
                  onChange={(e) => set('email')(e.target.value)}
                />
                <span className={HINT}>Any email works — this is what they sign in with.</span>
              </label>
              <label className="block">
                <span className={LABEL}>Username</span>
                <input
                  className={INPUT}
                  placeholder="reception1"
                  value={form.username}
                  onChange={(e) => set('username')(e.target.value)}
                />
                <span className={HINT}>A label for your team — not used to sign in.</span>
              </label>
              <label className="block">
                <span className={LABEL}>Phone (optional)</span>
                <input
                  className={INPUT}
                  placeholder="9876543210"
                  value={form.phone}
                  onChange={(e) => set('phone')(e.target.value)}
                />
              </label>
              <div>
                <div className="flex items-center justify-between">
                  <label htmlFor="new-staff-password" className={LABEL}>
                    Password
                  </label>
                  <button
                    type="button"
                    className="text-xs font-medium text-brand-700 hover:underline dark:text-brand-300"
                    onClick={() => {
                      set('password')(suggestPassword());
                      setShowPassword(true);
                    }}
                  >
                    Suggest one
                  </button>
                </div>
                <div className="relative">
                  <input
                    id="new-staff-password"
                    required
                    minLength={8}
                    type={showPassword ? 'text' : 'password'}
                    className={`${INPUT} pr-10`}
                    placeholder="At least 8 characters"
                    value={form.password}
                    onChange={(e) => set('password')(e.target.value)}
                  />
                  <button
                    type="button"
                    aria-label={showPassword ? 'Hide password' : 'Show password'}
                    onClick={() => setShowPassword((v) => !v)}
                    className="absolute inset-y-0 right-2 text-gray-400"
                  >
                    {showPassword ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
                  </button>
                </div>
                <span className={HINT}>
                  You'll see it once more after they're added, to copy and hand over.
                </span>
              </div>
              <fieldset>
                <legend className={LABEL}>Role</legend>
                <div className="grid gap-2 sm:grid-cols-2">
                  {ASSIGNABLE_ROLES.map((role) => (
                    <button
                      key={role}
                      type="button"
                      aria-pressed={form.role === role}
                      onClick={() => chooseRole(role)}
                      className={`rounded-xl border p-3 text-left ${
                        form.role === role
                          ? 'border-brand-700 bg-brand-50 dark:bg-slate-800'
                          : 'border-gray-200 hover:border-gray-300 dark:border-slate-700'
                      }`}
                    >
                      <span className="block text-sm font-semibold text-ink dark:text-white">
                        {ROLE_INFO[role].label}
                      </span>
                      <span className="block text-xs text-ink-muted">
                        {ROLE_INFO[role].description}
                      </span>
                    </button>
                  ))}
                </div>
              </fieldset>
              {DOCTOR_ROLES.includes(form.role) && (
                <div>
                  <span className={LABEL}>Signature (optional)</span>
                  <p className={HINT}>
                    Appears on the invoices and prescriptions this doctor signs. They can also add
                    or change it later from their own profile menu.
                  </p>
                  {form.signatureUrl ? (
                    <div className="mt-2 flex items-center gap-3">
                      <img
                        src={form.signatureUrl}
                        alt="Signature"
                        className="h-14 rounded border border-gray-200 bg-white"
                      />
                      <button
                        type="button"
                        className={SECONDARY}
                        onClick={() => setForm((f) => ({ ...f, signatureUrl: null }))}
                      >
                        Remove
                      </button>
                    </div>
                  ) : (
                    <label className="mt-2 flex cursor-pointer flex-col items-center gap-1 rounded-xl border-2 border-dashed border-gray-300 p-4 text-sm text-ink-muted dark:border-slate-700">
                      {uploading ? (
                        <Spinner className="h-5 w-5" />
                      ) : (
                        <Upload aria-hidden="true" className="h-5 w-5" />
                      )}
                      <span className="font-medium text-ink dark:text-slate-100">
                        Upload signature
                      </span>
                      <span className="text-xs">PNG, JPEG, or WebP · maximum 6 MB</span>
                      <input
                        ref={picker}
                        type="file"
                        accept="image/png,image/jpeg,image/webp"
                        className="sr-only"
                        onChange={(e) => void pickSignature(e.target.files?.[0])}
                      />
                    </label>
                  )}
                </div>
              )}
              {error && <div className={ERROR_BOX}>{error}</div>}
            </div>
            <footer className="border-t border-gray-100 px-6 py-4 dark:border-slate-800">
              <button type="submit" className={`${PRIMARY} w-full`}>
                Next: what they can control
              </button>
            </footer>
          </form>
        ) : (
          <div className="flex min-h-0 flex-1 flex-col">
            <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
              <div className="rounded-xl bg-brand-50 p-4 text-sm text-ink dark:bg-slate-800 dark:text-slate-100">
                <p>{summary.canText}</p>
                {summary.cannotText && <p className="mt-2 text-ink-muted">{summary.cannotText}</p>}
              </div>
              <button
                type="button"
                onClick={() => setTableOpen((v) => !v)}
                className={`${SECONDARY} w-full justify-between`}
              >
                <span>{tableOpen ? 'Hide the detail' : 'Change what they can control'}</span>
                <span className="text-ink-muted">{readableCount(permissions)} selected</span>
              </button>
              {tableOpen && (
                <PermissionTable
                  permissions={permissions}
                  onToggle={(module, action) => setPermissions((p) => toggled(p, module, action))}
                />
              )}
              <p className={HINT}>Any of this can be changed later from their profile.</p>
              {error && <div className={ERROR_BOX}>{error}</div>}
            </div>
            <footer className="flex gap-3 border-t border-gray-100 px-6 py-4 dark:border-slate-800">
              <button type="button" className={SECONDARY} onClick={() => setStep('who')}>
                Back
              </button>
              <button
                type="button"
                className={`${PRIMARY} flex-1`}
                disabled={saving}
                onClick={() => void add()}
              >
                {saving && <Spinner />}
                Add {name || 'staff member'}
              </button>
            </footer>
          </div>
        )}
      </aside>
    </div>
  );
}
