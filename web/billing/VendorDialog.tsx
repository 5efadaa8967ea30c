import { useEffect, useId, useState, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import { VENDOR_CATEGORIES } from './billingLists';
import type { VendorRow } from './billingRecords';
import { DialogFooter } from './DialogFooter';

export interface VendorDialogProps {
  open: boolean;
  /** The vendor to edit; none for a new one. */
  vendor: VendorRow | null;
  /** The clinic a new vendor is filed under (the root clinic). */
  clinicId: string;
  onClose(): void;
  onSaved(): void;
}

const TEXT_FIELDS = ['name', 'contact_person', 'phone', 'email', 'gst_number', 'address'] as const;
type VendorForm = Record<(typeof TEXT_FIELDS)[number], string> & { category: string };

function formFor(vendor: VendorRow | null): VendorForm {
  return {
    name: vendor?.name ?? '',
    category: vendor ? vendor.category || VENDOR_CATEGORIES[0] : VENDOR_CATEGORIES[0],
    contact_person: vendor?.contact_person ?? '',
    phone: vendor?.phone ?? '',
    email: vendor?.email ?? '',
    gst_number: vendor?.gst_number ?? '',
    address: vendor?.address ?? '',
  };
}

/** The stored record of the form: every text trimmed, blanks as null. The balance is not in it. */
function vendorRecord(form: VendorForm) {
  const optional = (text: string) => text.trim() || null;
  return {
    name: form.name.trim(),
    category: form.category,
    contact_person: optional(form.contact_person),
    phone: optional(form.phone),
    email: optional(form.email),
    gst_number: optional(form.gst_number),
    address: optional(form.address),
  };
}

/** Adds a supplier or edits one's details; what is owed moves only through transactions. */
export function VendorDialog({ open, vendor, clinicId, onClose, onSaved }: VendorDialogProps) {
  const { showToast } = useToast();
  const addressId = useId();
  const [form, setForm] = useState<VendorForm>(() => formFor(vendor));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  // A reload hands over a fresh object for the same vendor; only another vendor resets the form.
  const vendorId = vendor?.id ?? null;
  useEffect(() => {
    if (!open) return;
    setForm(formFor(vendor));
    setError(null);
  }, [open, vendorId]);

  const set = (key: keyof VendorForm) => (value: string) =>
    setForm((current) => ({ ...current, [key]: value }));

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const record = vendorRecord(form);
    if (!record.name) {
      setError('Enter a company name.');
      return;
    }
    setSaving(true);
    setError(null);
    const { error: writeError } = vendor
      ? await backendClient.from('vendors').update(record).eq('id', vendor.id)
      : await backendClient
          .from('vendors')
          .insert({ ...record, clinic_id: clinicId, amount_owed: 0 });
    setSaving(false);
    if (writeError) {
      setError(writeError.message);
      return;
    }
    showToast(vendor ? 'Vendor updated.' : 'Vendor added.', 'success');
    onSaved();
    onClose();
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title={vendor ? 'Edit vendor' : 'Add vendor'}
      subtitle="Your supply partners"
    >
      <form onSubmit={save} noValidate className="flex flex-col gap-4">
        <FormField
          field={{
            label: 'Company Name',
            placeholder: 'e.g. Sunrise Dental Supplies',
            value: form.name,
            onChange: set('name'),
          }}
        />
        <FormField
          field={{
            label: 'Category',
            value: form.category,
            onChange: set('category'),
            options: VENDOR_CATEGORIES.map((name) => ({ value: name, label: name })),
          }}
        />
        <FormField
          field={{
            label: 'Contact Person',
            value: form.contact_person,
            onChange: set('contact_person'),
          }}
        />
        <FormField
          field={{ label: 'Phone', type: 'tel', value: form.phone, onChange: set('phone') }}
        />
        <FormField
          field={{ label: 'Email', type: 'email', value: form.email, onChange: set('email') }}
        />
        <FormField
          field={{ label: 'GST Number', value: form.gst_number, onChange: set('gst_number') }}
        />
        <div className="flex flex-col gap-1.5">
          <label htmlFor={addressId} className="text-sm font-medium text-ink">
            Address
          </label>
          <textarea
            id={addressId}
            rows={3}
            value={form.address}
            onChange={(event) => set('address')(event.target.value)}
            className="rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink"
          />
        </div>
        <DialogFooter error={error} saving={saving} saveLabel="Save vendor" onCancel={onClose} />
      </form>
    </Modal>
  );
}
