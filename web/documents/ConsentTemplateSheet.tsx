import { useEffect, useState } from 'react';
import { useToast } from '../foundation/ui/ToastProvider';
import { saveConsentTemplate, type ConsentTemplate } from './paperworkData';
import { SideSheet } from './SideSheet';

export interface ConsentTemplateSheetProps {
  open: boolean;
  /** The template being edited; none for a new one. */
  template: ConsentTemplate | null;
  clinicId: string | null;
  onClose(): void;
  onSaved(): void;
}

const FIELD =
  'mt-1 block w-full rounded-lg border border-gray-300 px-3 py-2 text-sm text-gray-900 dark:bg-slate-800';

export function ConsentTemplateSheet({
  open,
  template,
  clinicId,
  onClose,
  onSaved,
}: ConsentTemplateSheetProps) {
  const { showToast } = useToast();
  const [name, setName] = useState('');
  const [content, setContent] = useState('');
  const [active, setActive] = useState(true);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setName(template?.name ?? '');
    setContent(template?.content ?? '');
    setActive(template ? template.is_active !== false : true);
  }, [open, template]);

  const save = async () => {
    if (!name.trim() || !content.trim()) {
      showToast('Name and form content are required.', 'error');
      return;
    }
    setSaving(true);
    const error = await saveConsentTemplate(
      template?.id ?? null,
      { name, content, isActive: active },
      clinicId,
    );
    setSaving(false);
    if (error) {
      showToast(`Could not save: ${error.message}`, 'error');
      return;
    }
    showToast(template ? 'Template updated.' : 'Template created.', 'success');
    onSaved();
  };

  return (
    <SideSheet
      open={open}
      onClose={onClose}
      title={template ? 'Edit Template' : 'New Consent Template'}
      subtitle="Fill in the template details below"
      footer={
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg border border-gray-300 px-4 py-2 text-sm"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={() => void save()}
            disabled={saving}
            className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            {saving ? 'Saving...' : template ? 'Update Template' : 'Create Template'}
          </button>
        </div>
      }
    >
      <div className="space-y-4">
        <label className="block text-sm font-medium text-gray-700">
          Template Name
          <input
            type="text"
            value={name}
            onChange={(event) => setName(event.target.value)}
            placeholder="e.g. General Dental Treatment Consent"
            className={FIELD}
          />
        </label>
        <label className="block text-sm font-medium text-gray-700">
          Form Content
          <textarea
            rows={16}
            value={content}
            onChange={(event) => setContent(event.target.value)}
            placeholder="Write the full legal text of the consent form here..."
            className={`${FIELD} font-mono`}
          />
          <span className="mt-1 block text-xs font-normal text-gray-500">
            Plain HTML — &lt;p&gt; and &lt;h3&gt; tags are supported.
          </span>
        </label>
        <label className="flex items-center gap-2 text-sm text-gray-700">
          <input
            type="checkbox"
            checked={active}
            onChange={(event) => setActive(event.target.checked)}
            className="h-4 w-4"
          />
          Make this template active immediately
        </label>
      </div>
    </SideSheet>
  );
}
