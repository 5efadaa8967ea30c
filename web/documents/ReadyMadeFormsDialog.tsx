import { useEffect, useState } from 'react';
import { Modal } from '../foundation/ui/Modal';
import { useToast } from '../foundation/ui/ToastProvider';
import { htmlToPlainText } from './consentLinks';
import { addConsentTemplates } from './paperworkData';
import { addedTemplatesMessage, formsNotYetAdded, groupByCategory } from './readyMadeConsentForms';

export interface ReadyMadeFormsDialogProps {
  open: boolean;
  templates: readonly { name: string }[];
  clinicId: string | null;
  onClose(): void;
  onAdded(): void;
}

export function ReadyMadeFormsDialog({
  open,
  templates,
  clinicId,
  onClose,
  onAdded,
}: ReadyMadeFormsDialogProps) {
  const { showToast } = useToast();
  const available = formsNotYetAdded(templates);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [adding, setAdding] = useState(false);

  useEffect(() => {
    if (open) setSelected(new Set(formsNotYetAdded(templates).map((form) => form.name)));
    // Only opening selects: a reload behind the open dialog keeps the user's choice.
  }, [open]);

  const toggle = (name: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(name)) next.delete(name);
      else next.add(name);
      return next;
    });

  const add = async () => {
    const forms = available.filter((form) => selected.has(form.name));
    if (forms.length === 0) return;
    setAdding(true);
    const { added, error } = await addConsentTemplates(forms, clinicId);
    setAdding(false);
    if (error) {
      showToast(`Could not add templates: ${error.message}`, 'error');
      if (added > 0) onAdded();
      return;
    }
    showToast(addedTemplatesMessage(added), 'success');
    onAdded();
    onClose();
  };

  return (
    <Modal
      closeOnBackdrop
      open={open}
      onClose={onClose}
      title="Start from a ready-made form"
      subtitle="Add one or more to your templates — edit the wording any time after."
    >
      {available.length === 0 ? (
        <p className="text-sm text-gray-600">All ready-made forms have been added.</p>
      ) : (
        <div className="space-y-4">
          <p className="rounded-lg bg-amber-50 p-3 text-xs text-amber-800 dark:bg-amber-950 dark:text-amber-200">
            These are a starting point, not legal advice. Read each one and edit the wording to
            match how your clinic actually treats patients before sending it to anyone.
          </p>
          {groupByCategory(available).map(([category, forms]) => (
            <section key={category}>
              <h3 className="mb-2 text-xs font-semibold tracking-wide text-gray-500 uppercase">
                {category}
              </h3>
              <div className="space-y-2">
                {forms.map((form) => (
                  <label
                    key={form.name}
                    className="flex cursor-pointer gap-3 rounded-lg border border-gray-200 p-3"
                  >
                    <input
                      type="checkbox"
                      checked={selected.has(form.name)}
                      onChange={() => toggle(form.name)}
                      className="mt-1 h-4 w-4"
                    />
                    <span className="min-w-0">
                      <span className="block text-sm font-medium text-gray-900">{form.name}</span>
                      <span className="line-clamp-2 text-xs text-gray-500">
                        {htmlToPlainText(form.content)}
                      </span>
                    </span>
                  </label>
                ))}
              </div>
            </section>
          ))}
          <div className="flex items-center justify-between gap-2 border-t border-gray-100 pt-4">
            <span className="text-sm text-gray-600">{selected.size} selected</span>
            <div className="flex gap-2">
              <button
                type="button"
                onClick={onClose}
                className="rounded-lg border border-gray-300 px-4 py-2 text-sm"
              >
                Cancel
              </button>
              <button
                type="button"
                onClick={() => void add()}
                disabled={adding || selected.size === 0}
                className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
              >
                {adding ? 'Adding...' : `Add ${selected.size} to my forms`}
              </button>
            </div>
          </div>
        </div>
      )}
    </Modal>
  );
}
