import { UserPlus } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { Spinner } from '../foundation/ui/Spinner';
import {
  blankPatientForm,
  formFromPatient,
  keepPhoneDigits,
  PATIENT_GENDERS,
  type PatientForm,
} from './patientForm';
import { localDateKey, type PatientRow } from './patientRecords';
import { savePatient, type SaveOutcome } from './savePatient';

export interface PatientFormDialogProps {
  /** The patient being edited; null registers a new one. */
  editing: PatientRow | null;
  rootClinicId: string | null;
  onClose(): void;
  /** After a save from the submit button: the form closes. */
  onSaved(outcome: Extract<SaveOutcome, { error: null }>, form: PatientForm): void;
  /** After "Save & add another": the form stays open, emptied. */
  onSavedAndNext(): void;
}

const GENDERS = [{ value: '', label: 'Select...' }, ...PATIENT_GENDERS];

const CONTROL =
  'w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:ring-2 focus:ring-brand-100 focus:outline-none';

/** Registers a patient or edits one; mounted afresh for every opening. */
export function PatientFormDialog({
  editing,
  rootClinicId,
  onClose,
  onSaved,
  onSavedAndNext,
}: PatientFormDialogProps) {
  const creating = editing === null;
  const [form, setForm] = useState<PatientForm>(() =>
    editing ? formFromPatient(editing, new Date()) : blankPatientForm(new Date()),
  );
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const change = (changes: Partial<PatientForm>) => setForm((f) => ({ ...f, ...changes }));

  const save = async () => {
    setError(null);
    setSaving(true);
    const outcome = await savePatient(form, { editing, rootClinicId, now: new Date() });
    setSaving(false);
    if (outcome.error !== null) setError(outcome.error);
    return outcome;
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const outcome = await save();
    if (outcome.error === null) onSaved(outcome, form);
  };

  const saveAndAddAnother = async () => {
    if (saving) return;
    const outcome = await save();
    if (outcome.error !== null) return;
    setForm(blankPatientForm(new Date()));
    onSavedAndNext();
  };

  const today = localDateKey(new Date());

  return (
    <Modal
      open
      onClose={onClose}
      title={creating ? 'Create Patient' : 'Edit Patient'}
      icon={<UserPlus aria-hidden="true" className="h-5 w-5" />}
    >
      <form onSubmit={(e) => void submit(e)} className="space-y-4">
        <FormField
          field={{
            label: 'Full Name',
            value: form.name,
            onChange: (name) => change({ name }),
            placeholder: 'Enter patient name',
            required: true,
          }}
        />
        <FormField
          field={{
            label: 'Phone Number',
            value: form.phone,
            onChange: (phone) => change({ phone: keepPhoneDigits(phone) }),
            placeholder: 'Enter 10 digit number',
            type: 'tel',
            required: true,
          }}
        />
        <div className="flex flex-col gap-1.5">
          <div className="flex items-center justify-between">
            <label htmlFor="patient-age" className="text-sm font-medium text-ink">
              Age
            </label>
            <label className="flex items-center gap-2 text-xs text-ink-muted">
              <input
                type="checkbox"
                role="switch"
                checked={form.useDob}
                onChange={(e) => change({ useDob: e.target.checked })}
              />
              Use date of birth
            </label>
          </div>
          {form.useDob ? (
            <input
              id="patient-age"
              type="date"
              aria-label="Date of birth"
              value={form.dob}
              max={today}
              required
              onChange={(e) => change({ dob: e.target.value })}
              className={CONTROL}
            />
          ) : (
            <input
              id="patient-age"
              type="number"
              value={form.age}
              placeholder="Age"
              required
              onChange={(e) => change({ age: e.target.value.slice(0, 3) })}
              className={CONTROL}
            />
          )}
        </div>
        <FormField
          field={{
            label: 'Gender',
            value: form.gender,
            onChange: (gender) => change({ gender }),
            options: GENDERS,
            required: true,
          }}
        />
        <FormField
          field={{
            label: 'Address',
            value: form.address,
            onChange: (address) => change({ address }),
            placeholder: 'Village, town or area',
            required: true,
          }}
        />
        <FormField
          field={{
            label: 'Date of Registration',
            value: form.registeredDate,
            onChange: (registeredDate) => change({ registeredDate }),
            type: 'date',
            required: true,
          }}
        >
          <p className="text-xs text-ink-muted">
            Defaults to today. Change it if this patient first came in earlier.
          </p>
        </FormField>
        <FormField
          field={{
            label: 'Treatment Type',
            value: form.treatment,
            onChange: (treatment) => change({ treatment }),
            placeholder: 'General',
          }}
        >
          <p className="text-xs text-ink-muted">Not sure yet? Leave it and we record General.</p>
        </FormField>
        <FormField
          field={{
            label: 'Allergies',
            value: form.allergies,
            onChange: (allergies) => change({ allergies }),
            placeholder: 'e.g. Penicillin, Latex',
          }}
        />
        <FormField
          field={{
            label: 'Medical History',
            value: form.medicalHistory,
            onChange: (medicalHistory) => change({ medicalHistory }),
            placeholder: 'e.g. Diabetics, Hypertension',
          }}
        />
        <div className="flex flex-col gap-1.5">
          <label htmlFor="patient-notes" className="text-sm font-medium text-ink">
            Notes
          </label>
          <textarea
            id="patient-notes"
            rows={3}
            value={form.notes}
            placeholder="Anything else worth noting about this patient"
            onChange={(e) => change({ notes: e.target.value })}
            className={CONTROL}
          />
        </div>
        {error && (
          <div
            role="alert"
            className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
          >
            {error}
          </div>
        )}
        <div className="flex flex-wrap justify-end gap-2 pt-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm font-medium text-ink hover:bg-gray-50"
          >
            Cancel
          </button>
          {creating && (
            <button
              type="button"
              disabled={saving}
              onClick={() => void saveAndAddAnother()}
              className="rounded-lg border border-brand-600 px-4 py-2 text-sm font-medium text-brand-700 hover:bg-brand-50 disabled:opacity-50"
            >
              Save & add another
            </button>
          )}
          <button
            type="submit"
            disabled={saving}
            className="flex items-center gap-2 rounded-lg bg-brand-600 px-4 py-2 text-sm font-medium text-white hover:bg-brand-700 disabled:opacity-50"
          >
            {saving && <Spinner />}
            {creating ? 'Create Patient' : 'Save Changes'}
          </button>
        </div>
      </form>
    </Modal>
  );
}
