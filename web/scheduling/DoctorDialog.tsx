import { Upload } from 'lucide-react';
import { useId, useState, type ChangeEvent, type FormEvent } from 'react';
import { DictationButton } from '../foundation/ui/DictationButton';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { ModalForm } from '../foundation/ui/ModalForm';
import { appendDictation } from '../foundation/ui/speechRecognition';
import { Spinner } from '../foundation/ui/Spinner';
import { SubmitButton } from '../foundation/ui/SubmitButton';
import { digitsOnly } from './bookingModel';
import {
  doctorFields,
  doctorFormProblems,
  EMPTY_DOCTOR_FORM,
  formFromDoctor,
  signatureFileProblem,
  type DoctorForm,
  type DoctorRow,
} from './doctorForm';
import { saveDoctor, uploadSignature } from './doctorsData';

const GENDERS = [
  { value: '', label: 'Select...' },
  { value: 'male', label: 'Male' },
  { value: 'female', label: 'Female' },
  { value: 'other', label: 'Other' },
];

export interface DoctorDialogProps {
  editing: DoctorRow | null;
  clinicId: string;
  onClose(): void;
  onSaved(): void;
}

export function DoctorDialog({ editing, clinicId, onClose, onSaved }: DoctorDialogProps) {
  const [form, setForm] = useState<DoctorForm>(() =>
    editing ? formFromDoctor(editing) : EMPTY_DOCTOR_FORM,
  );
  const [error, setError] = useState('');
  // Field problems show from the first save on and go as soon as the value is right.
  const [checked, setChecked] = useState(false);
  const problems = checked ? doctorFormProblems(form) : {};
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const bioId = useId();
  const fileId = useId();
  const set = (changes: Partial<DoctorForm>) => setForm((f) => ({ ...f, ...changes }));
  const text = (label: string, key: keyof DoctorForm, extra: Record<string, unknown> = {}) => (
    <FormField
      field={{
        label,
        value: (form[key] as string) ?? '',
        onChange: (value: string) => set({ [key]: value }),
        ...extra,
      }}
    />
  );

  const chooseSignature = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const problem = signatureFileProblem(file);
    if (problem) {
      setError(problem);
      return;
    }
    setUploading(true);
    setError('');
    const uploaded = await uploadSignature(file);
    setUploading(false);
    if (uploaded.error) setError(uploaded.error);
    else set({ signatureUrl: uploaded.url });
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setChecked(true);
    if (Object.keys(doctorFormProblems(form)).length > 0) return;
    setSaving(true);
    setError('');
    const result = await saveDoctor(editing?.id ?? null, doctorFields(form, editing, clinicId));
    setSaving(false);
    if (result.error) setError(result.error);
    else onSaved();
  };

  return (
    <Modal open onClose={onClose} title={editing ? 'Edit Doctor' : 'New Doctor'}>
      <ModalForm onSubmit={submit}>
        {text('Full Name', 'name', { required: true, placeholder: 'Dr. Priya Sharma' })}
        {text('Specialization', 'specialization', { required: true, placeholder: 'Orthodontics' })}
        <FormField
          field={{
            label: 'Gender',
            value: form.gender,
            options: GENDERS,
            onChange: (gender) => set({ gender }),
          }}
        />
        {text('Qualification', 'qualification', { placeholder: 'BDS, MDS' })}
        <FormField
          field={{
            label: 'Experience (years)',
            value: form.experienceYears,
            type: 'number',
            placeholder: '5',
            error: problems.experienceYears,
            // Two digits at most, as before; anything else stays as typed so the check can name it.
            onChange: (value) =>
              set({ experienceYears: /^\d*$/.test(value) ? value.slice(0, 2) : value }),
          }}
        />
        {text('Registration Number', 'registrationNumber', {
          placeholder: 'State Dental Council Reg. No.',
        })}
        <FormField
          field={{
            label: 'Phone',
            value: form.phone,
            placeholder: 'Optional',
            error: problems.phone,
            onChange: (value) => set({ phone: digitsOnly(value, 10) }),
          }}
        />
        {text('Email', 'email', { type: 'email', placeholder: 'Optional' })}
        <div className="flex flex-col gap-1.5">
          <div className="flex items-center justify-between">
            <label htmlFor={bioId} className="text-sm font-medium text-ink">
              Bio
            </label>
            <DictationButton
              onResult={(spoken) => set({ bio: appendDictation(form.bio, spoken) })}
            />
          </div>
          <textarea
            id={bioId}
            rows={3}
            value={form.bio}
            placeholder="Brief background, areas of focus, anything worth noting..."
            onChange={(event) => set({ bio: event.target.value })}
            className="rounded-lg border border-gray-300 px-3 py-2 text-sm"
          />
        </div>
        <div className="flex flex-col gap-2">
          <p className="text-sm font-medium text-ink">Signature</p>
          <p className="text-xs text-ink-muted">
            Used to sign prescriptions and invoices this doctor is the treating provider on, instead
            of the clinic's default signature.
          </p>
          {form.signatureUrl ? (
            <div className="flex items-center gap-3">
              <img
                src={form.signatureUrl}
                alt="Signature"
                className="h-12 max-w-40 object-contain"
              />
              <button
                type="button"
                onClick={() => set({ signatureUrl: null })}
                className="text-sm font-medium text-red-600 hover:underline"
              >
                Remove
              </button>
            </div>
          ) : (
            <label
              htmlFor={fileId}
              className="flex cursor-pointer flex-col items-center gap-1 rounded-xl border border-dashed border-gray-300 p-4 text-center text-sm hover:bg-gray-50"
            >
              {uploading ? (
                <Spinner />
              ) : (
                <Upload aria-hidden="true" className="h-5 w-5 text-gray-400" />
              )}
              <span className="font-medium text-ink">Upload signature</span>
              <span className="text-xs text-ink-muted">PNG, JPEG, or WebP · maximum 6 MB</span>
              <input
                id={fileId}
                type="file"
                accept="image/png,image/jpeg,image/webp"
                className="sr-only"
                onChange={(event) => void chooseSignature(event)}
              />
            </label>
          )}
        </div>
        {error && (
          <p role="alert" className="text-sm text-red-600">
            {error}
          </p>
        )}
        <SubmitButton busy={saving} label={editing ? 'Save Changes' : 'Add Doctor'} />
      </ModalForm>
    </Modal>
  );
}
