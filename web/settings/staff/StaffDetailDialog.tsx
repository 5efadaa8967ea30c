import { Eye, EyeOff, Upload } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import {
  ASSIGNABLE_ROLES,
  copyPermissions,
  normalizeRole,
  ROLE_INFO,
  ROLE_PRESETS,
  type PermissionSet,
  type Role,
} from '../../foundation/permissions/permissionTables';
import { usePermissions } from '../../foundation/permissions/usePermissions';
import { readData, useRead } from '../../foundation/backend/useRead';
import { CloseButton } from '../../foundation/ui/CloseButton';
import { ReadFailed } from '../../foundation/ui/ReadFailed';
import { SectionLoader, Spinner } from '../../foundation/ui/Spinner';
import { callManageStaff } from './callManageStaff';
import { PermissionTable, toggled } from './PermissionTable';
import { initialOf, type StaffRow } from './staffRecords';
import { loadStaffRights, saveStaffRights } from './staffRights';
import { ERROR_BOX, HINT, INPUT, LABEL, PANEL, PRIMARY } from './staffStyles';
import { photoExtension, storeImage } from './staffUploads';

export type StaffDetailTab = 'overview' | 'edit' | 'permissions';

interface EditFields {
  name: string;
  email: string;
  username: string;
  phone: string;
  joinedOn: string;
  role: Role;
  active: boolean;
  salary: string;
  payDay: string;
  newPassword: string;
  photoUrl: string | null;
}

function fieldsOf(staff: StaffRow): EditFields {
  return {
    name: staff.name ?? '',
    email: staff.email ?? '',
    username: staff.username ?? '',
    phone: staff.phone ?? '',
    joinedOn: staff.joined_on ?? '',
    role: normalizeRole(staff.role),
    active: staff.is_active,
    salary:
      staff.monthly_salary === null || staff.monthly_salary === undefined
        ? ''
        : String(staff.monthly_salary),
    payDay:
      staff.salary_pay_day === null || staff.salary_pay_day === undefined
        ? ''
        : String(staff.salary_pay_day),
    newPassword: '',
    photoUrl: staff.photo_url,
  };
}

/** The "update-staff" body of the edit tab. */
export function updateStaffBody(staff: StaffRow, fields: EditFields): Record<string, unknown> {
  const owner = staff.role === 'admin';
  const body: Record<string, unknown> = {
    action: 'update-staff',
    staff_id: staff.id,
    name: fields.name,
    email: fields.email,
    username: fields.username || null,
    phone: fields.phone || null,
    role: owner ? normalizeRole(staff.role) : fields.role,
    is_active: owner ? staff.is_active : fields.active,
    joined_on: fields.joinedOn || null,
    monthly_salary: fields.salary === '' ? null : Number(fields.salary),
    salary_pay_day: fields.payDay === '' ? null : Number(fields.payDay),
    photo_url: fields.photoUrl,
  };
  if (fields.newPassword) body.new_password = fields.newPassword;
  return body;
}

function Photo({ url, initial, size }: { url: string | null; initial: string; size: string }) {
  if (url) return <img src={url} alt="" className={`${size} shrink-0 rounded-full object-cover`} />;
  return (
    <span
      aria-hidden="true"
      className={`${size} flex shrink-0 items-center justify-center rounded-full bg-brand-900 font-semibold text-white`}
    >
      {initial}
    </span>
  );
}

function Chip({ tone, children }: { tone: 'green' | 'grey' | 'amber'; children: ReactNode }) {
  const colours = {
    green: 'bg-green-50 text-green-700 dark:bg-green-950 dark:text-green-300',
    grey: 'bg-gray-100 text-gray-600 dark:bg-slate-800 dark:text-slate-300',
    amber: 'bg-amber-50 text-amber-700 dark:bg-amber-950 dark:text-amber-300',
  }[tone];
  return (
    <span className={`rounded-full px-2.5 py-0.5 text-xs font-semibold ${colours}`}>
      {children}
    </span>
  );
}

export function StaffDetailDialog({
  staff,
  initialTab,
  onClose,
  onUpdated,
}: {
  staff: StaffRow | null;
  initialTab: StaffDetailTab;
  onClose(): void;
  onUpdated(): void;
}) {
  const { can } = usePermissions();
  const [tab, setTab] = useState<StaffDetailTab>(initialTab);
  const [fields, setFields] = useState<EditFields | null>(staff ? fieldsOf(staff) : null);
  const [showPassword, setShowPassword] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [presetRole, setPresetRole] = useState<Role>('receptionist');
  const [rightsSaving, setRightsSaving] = useState(false);
  const [rightsError, setRightsError] = useState('');
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!staff) return;
    setFields(fieldsOf(staff));
    setTab(initialTab);
    setError('');
    setPresetRole(normalizeRole(staff.role));
  }, [staff, initialTab]);

  // Read afresh each time the tab opens; edits apply to what was read, and nothing else.
  const rightsRead = useRead(
    () =>
      !staff || tab !== 'permissions' || staff.role === 'admin'
        ? null
        : loadStaffRights(staff).then((loaded) =>
            loaded
              ? { data: loaded, error: null }
              : { data: null, error: { message: 'Permissions could not be loaded.' } },
          ),
    [staff, tab],
  );
  const rights = readData(rightsRead);
  const rightsLoading = rightsRead.status === 'loading';
  const setRights = (change: (current: PermissionSet) => PermissionSet) =>
    rightsRead.update(change);

  if (!staff || !fields) return null;
  const owner = staff.role === 'admin';
  const mayEdit = can('staff', 'edit');
  const tabs: StaffDetailTab[] = owner ? ['overview', 'edit'] : ['overview', 'edit', 'permissions'];
  const set = <K extends keyof EditFields>(key: K, value: EditFields[K]) =>
    setFields((f) => (f ? { ...f, [key]: value } : f));

  const uploadPhoto = async (file: File | undefined) => {
    if (picker.current) picker.current.value = '';
    if (!file) return;
    setUploading(true);
    const path = `${staff.id}-${Date.now()}.${photoExtension(file.name)}`;
    const stored = await storeImage('avatars', path, file, { upsert: true });
    setUploading(false);
    if (stored.error !== null) setError(`Upload failed: ${stored.error}`);
    else set('photoUrl', stored.url);
  };

  const saveDetails = async () => {
    setSaving(true);
    setError('');
    const { error: failure } = await callManageStaff(
      updateStaffBody(staff, fields),
      'Failed to save changes',
    );
    setSaving(false);
    if (failure === null) onUpdated();
    else setError(failure || 'Could not save changes.');
  };

  const saveRights = async () => {
    if (!rights) return;
    setRightsSaving(true);
    const saved = await saveStaffRights(staff, rights);
    setRightsSaving(false);
    if (saved) onUpdated();
    else setRightsError('Permissions could not be saved.');
  };

  const rows: [string, ReactNode][] = [
    ['Name', staff.name],
    ['Email', staff.email || '—'],
    ...(staff.username ? [['Username', staff.username] as [string, ReactNode]] : []),
    ['Role', ROLE_INFO[normalizeRole(staff.role)].label],
    [
      'Status',
      staff.is_active ? <Chip tone="green">Active</Chip> : <Chip tone="grey">Inactive</Chip>,
    ],
    ...(staff.phone ? [['Phone', staff.phone] as [string, ReactNode]] : []),
    [
      'Can sign in',
      staff.user_id ? <Chip tone="green">Password set</Chip> : <Chip tone="amber">No login</Chip>,
    ],
  ];

  return (
    <div className="fixed inset-0 z-[70]">
      <div className="absolute inset-0 bg-black/40" />
      <aside role="dialog" aria-modal="true" aria-label={staff.name} className={PANEL}>
        <header className="flex items-center gap-3 border-b border-gray-100 px-6 py-4 dark:border-slate-800">
          <Photo url={fields.photoUrl} initial={initialOf(staff.name)} size="h-12 w-12 text-lg" />
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-lg font-semibold text-ink dark:text-white">
              {staff.name}
            </h2>
            <p className="truncate text-sm text-ink-muted">{staff.email || '—'}</p>
          </div>
          <CloseButton
            onClick={onClose}
            className="rounded-lg p-1 text-gray-400 hover:bg-gray-100"
          />
        </header>
        <nav
          role="tablist"
          className="flex gap-1 border-b border-gray-100 px-6 dark:border-slate-800"
        >
          {tabs.map((name) => (
            <button
              key={name}
              role="tab"
              aria-selected={tab === name}
              onClick={() => setTab(name)}
              className={`border-b-2 px-3 py-2 text-sm font-medium capitalize ${
                tab === name
                  ? 'border-brand-700 text-brand-800 dark:text-brand-300'
                  : 'border-transparent text-ink-muted'
              }`}
            >
              {name}
            </button>
          ))}
        </nav>
        <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
          {tab === 'overview' && (
            <dl className="divide-y divide-gray-100 text-sm dark:divide-slate-800">
              {rows.map(([label, value]) => (
                <div key={label} className="flex justify-between gap-4 py-2">
                  <dt className="text-ink-muted">{label}</dt>
                  <dd className="text-right text-ink dark:text-slate-100">{value}</dd>
                </div>
              ))}
            </dl>
          )}

          {tab === 'edit' && (
            <>
              <div className="flex items-center gap-4">
                <Photo
                  url={fields.photoUrl}
                  initial={initialOf(fields.name, '?')}
                  size="h-16 w-16 text-xl"
                />
                <div>
                  <label className={`${PRIMARY} cursor-pointer`}>
                    {uploading ? <Spinner /> : <Upload aria-hidden="true" className="h-4 w-4" />}
                    Upload
                    <input
                      ref={picker}
                      type="file"
                      accept="image/png,image/jpeg"
                      className="sr-only"
                      onChange={(e) => void uploadPhoto(e.target.files?.[0])}
                    />
                  </label>
                  <p className={HINT}>
                    PNG or JPG, under 3MB. Shows on their profile and in the staff list.
                  </p>
                </div>
              </div>
              <TextField label="Name" value={fields.name} onChange={(v) => set('name', v)} />
              <TextField
                label="Email"
                type="email"
                value={fields.email}
                onChange={(v) => set('email', v)}
                hint="This is what they sign in with."
              />
              <TextField
                label="Username"
                value={fields.username}
                onChange={(v) => set('username', v)}
                hint="A label for your team — not used to sign in."
              />
              {owner ? (
                <div>
                  <span className={LABEL}>Role</span>
                  <div className={`${INPUT} bg-gray-50`}>Clinic Owner</div>
                  <p className={HINT}>
                    The clinic owner's role can't be changed here. Transfer ownership first.
                  </p>
                </div>
              ) : (
                <label className="block">
                  <span className={LABEL}>Role</span>
                  <select
                    className={INPUT}
                    value={fields.role}
                    onChange={(e) => set('role', e.target.value as Role)}
                  >
                    {ASSIGNABLE_ROLES.map((role) => (
                      <option key={role} value={role}>
                        {ROLE_INFO[role].label}
                      </option>
                    ))}
                  </select>
                </label>
              )}
              {!owner && (
                <div className="flex items-center justify-between gap-4">
                  <div>
                    <span className={LABEL}>Active</span>
                    <p className={HINT}>
                      Can sign in and access the clinic. Turn off to suspend access.
                    </p>
                  </div>
                  <button
                    type="button"
                    role="switch"
                    aria-checked={fields.active}
                    aria-label="Active"
                    onClick={() => set('active', !fields.active)}
                    className={`relative h-6 w-11 shrink-0 rounded-full transition ${fields.active ? 'bg-green-600' : 'bg-gray-300 dark:bg-slate-600'}`}
                  >
                    <span
                      className={`absolute top-0.5 h-5 w-5 rounded-full bg-white transition ${fields.active ? 'left-5' : 'left-0.5'}`}
                    />
                  </button>
                </div>
              )}
              <div>
                <label htmlFor="staff-new-password" className={LABEL}>
                  Set a new password
                </label>
                <div className="relative">
                  <input
                    id="staff-new-password"
                    type={showPassword ? 'text' : 'password'}
                    className={`${INPUT} pr-10`}
                    placeholder="Leave blank to keep the current one"
                    value={fields.newPassword}
                    onChange={(e) => set('newPassword', e.target.value)}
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
                <p className={HINT}>Only fill this in if you want to replace their password.</p>
              </div>
              <section className="space-y-4 rounded-xl border border-gray-200 p-4 dark:border-slate-700">
                <div>
                  <h3 className="text-sm font-semibold text-ink dark:text-white">Employment</h3>
                  <p className={HINT}>
                    All optional. Recording a salary makes it appear in Expenses under Payables each
                    month, so nobody has to remember who is owed what.
                  </p>
                </div>
                <TextField label="Phone" value={fields.phone} onChange={(v) => set('phone', v)} />
                <TextField
                  label="Joined on"
                  type="date"
                  value={fields.joinedOn}
                  onChange={(v) => set('joinedOn', v)}
                />
                <div className="grid grid-cols-2 gap-3">
                  <TextField
                    label="Monthly salary"
                    type="number"
                    min={0}
                    placeholder="25000"
                    value={fields.salary}
                    onChange={(v) => set('salary', v)}
                  />
                  <TextField
                    label="Paid on day"
                    type="number"
                    min={1}
                    max={31}
                    placeholder="5"
                    value={fields.payDay}
                    onChange={(v) => set('payDay', v)}
                    hint="Day of the month, 1 to 31."
                  />
                </div>
              </section>
              {error && <div className={ERROR_BOX}>{error}</div>}
              {mayEdit && (
                <button
                  type="button"
                  className={`${PRIMARY} w-full`}
                  disabled={saving}
                  onClick={() => void saveDetails()}
                >
                  {saving && <Spinner />}
                  Save changes
                </button>
              )}
            </>
          )}

          {tab === 'permissions' && !owner && (
            <>
              <label className="block">
                <span className={LABEL}>Start from a role</span>
                <select
                  className={INPUT}
                  value={presetRole}
                  onChange={(e) => {
                    const role = e.target.value as Role;
                    setPresetRole(role);
                    // Without a successful read there is nothing to fill: saving stays off.
                    if (!rights) return;
                    setRights(() => copyPermissions(ROLE_PRESETS[role]));
                    setRightsError('');
                  }}
                >
                  {ASSIGNABLE_ROLES.map((role) => (
                    <option key={role} value={role}>
                      {ROLE_INFO[role].label}
                    </option>
                  ))}
                </select>
                <span className={HINT}>
                  Picking a role fills the boxes below with its usual access. Adjust anything from
                  there.
                </span>
              </label>
              {rightsRead.status === 'failed' ? (
                <ReadFailed onRetry={rightsRead.retry}>
                  <p>{rightsRead.message}</p>
                </ReadFailed>
              ) : rightsLoading ? (
                <SectionLoader size="panel" />
              ) : (
                rights && (
                  <PermissionTable
                    permissions={rights}
                    onToggle={(module, action) => {
                      setRights((r) => toggled(r, module, action));
                      setRightsError('');
                    }}
                  />
                )
              )}
              {rightsError && <div className={ERROR_BOX}>{rightsError}</div>}
              {mayEdit && (
                <button
                  type="button"
                  className={`${PRIMARY} w-full`}
                  disabled={rightsSaving || rightsLoading || !rights}
                  onClick={() => void saveRights()}
                >
                  {rightsSaving && <Spinner />}
                  Save permissions
                </button>
              )}
            </>
          )}
        </div>
      </aside>
    </div>
  );
}

function TextField({
  label,
  value,
  onChange,
  hint,
  type = 'text',
  ...rest
}: {
  label: string;
  value: string;
  onChange(value: string): void;
  hint?: string;
  type?: string;
  min?: number;
  max?: number;
  placeholder?: string;
}) {
  return (
    <label className="block">
      <span className={LABEL}>{label}</span>
      <input
        type={type}
        className={INPUT}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        {...rest}
      />
      {hint && <span className={HINT}>{hint}</span>}
    </label>
  );
}
