import { useState } from 'react';
import { FormField } from '../foundation/ui/FormField';
import { Modal } from '../foundation/ui/Modal';
import { formatCalendarDate, clinicDaysBefore, clinicToday } from './financeDates';
import type { ExportShow } from './financeFigures';
import { FormActions } from './FinanceUi';

export type CollectionsExport = { from: string; to: string; format: 'pdf' | 'csv' };
export type LedgerExport = { from: string; to: string; show: ExportShow };

interface ExportDialogBase {
  open: boolean;
  /** Whether the cash book the export is cut from has been read; until then nothing is cut. */
  ready: boolean;
  onClose(): void;
}

export type FinanceExportDialogProps =
  | (ExportDialogBase & { mode: 'collections'; onExport(request: CollectionsExport): void })
  | (ExportDialogBase & { mode: 'ledger'; onExport(request: LedgerExport): void });

const FORMATS = [
  { key: 'pdf', label: 'PDF sheet', detail: 'Formatted for printing and filing' },
  { key: 'csv', label: 'CSV spreadsheet', detail: 'One row per entry, for Excel' },
] as const;

const SHOW_CHOICES: { value: ExportShow; label: string }[] = [
  { value: 'all', label: 'Everything (in and out)' },
  { value: 'in', label: 'Payments only' },
  { value: 'out', label: 'Expenses only' },
];

/**
 * Asks for the range and form of an export. The choices stay as last chosen while the page
 * is shown; dates start at the user's own today.
 */
export function FinanceExportDialog(props: FinanceExportDialogProps) {
  const { open, onClose, mode } = props;
  const [day, setDay] = useState(() => clinicToday());
  const [format, setFormat] = useState<'pdf' | 'csv'>('pdf');
  const [from, setFrom] = useState(() => clinicDaysBefore(7));
  const [to, setTo] = useState(() => clinicToday());
  const [show, setShow] = useState<ExportShow>('all');
  const [error, setError] = useState<string | null>(null);

  const close = () => {
    setError(null);
    onClose();
  };

  const submit = () => {
    // The page reads the cash book when the dialog opens: an export cut before it has arrived
    // would be empty or short, and say it was ready all the same.
    if (!props.ready) return setError('The cash book is still loading. Try again in a moment.');
    if (props.mode === 'collections') {
      if (!day) return setError('Choose the day to export.');
      props.onExport({ from: day, to: day, format });
    } else {
      if (!from || !to) return setError('Choose both dates of the range.');
      props.onExport({ from, to, show });
    }
    setError(null);
    onClose();
  };

  return (
    <Modal
      open={open}
      onClose={close}
      title={mode === 'collections' ? 'Export collections' : 'Export ledger'}
      subtitle={
        mode === 'collections'
          ? 'One row per payment, part payments included'
          : 'One row per money movement, in and out'
      }
    >
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        {mode === 'collections' ? (
          <>
            <FormField field={{ label: 'Day', type: 'date', value: day, onChange: setDay }} />
            <fieldset className="flex flex-col gap-2">
              <legend className="mb-1.5 text-sm font-medium text-ink">Format</legend>
              {FORMATS.map((choice) => (
                <label
                  key={choice.key}
                  className={`flex cursor-pointer items-start gap-3 rounded-lg border p-3 ${
                    format === choice.key ? 'border-brand-500 bg-brand-50' : 'border-gray-200'
                  }`}
                >
                  <input
                    type="radio"
                    name="export-format"
                    className="mt-1"
                    checked={format === choice.key}
                    onChange={() => setFormat(choice.key)}
                  />
                  <span>
                    <span className="block text-sm font-medium text-ink">{choice.label}</span>
                    <span className="block text-xs text-gray-500">{choice.detail}</span>
                  </span>
                </label>
              ))}
            </fieldset>
            <p className="text-sm text-gray-600">Covers {formatCalendarDate(day)} only.</p>
            <FormActions error={error} submitLabel="Export" gapAbove onCancel={close} />
          </>
        ) : (
          <>
            <FormField
              field={{
                label: 'Show',
                value: show,
                onChange: (value) => setShow(value as ExportShow),
                options: SHOW_CHOICES,
              }}
            />
            <div className="grid grid-cols-2 gap-3">
              <FormField field={{ label: 'From', type: 'date', value: from, onChange: setFrom }} />
              <FormField field={{ label: 'To', type: 'date', value: to, onChange: setTo }} />
            </div>
            <p className="text-xs text-gray-500">Dates filter by the movement date.</p>
            <FormActions error={error} submitLabel="Export CSV" gapAbove onCancel={close} />
          </>
        )}
      </form>
    </Modal>
  );
}
