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
  onClose(): void;
}

/** Writes the export, telling the rows read so far; answers why it failed, or null. */
type Exporter<T> = (request: T, onProgress: (rows: number) => void) => Promise<string | null>;

export type FinanceExportDialogProps =
  | (ExportDialogBase & { mode: 'collections'; onExport: Exporter<CollectionsExport> })
  | (ExportDialogBase & { mode: 'ledger'; onExport: Exporter<LedgerExport> });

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
  // The rows read so far while an export reads its range; null when none runs.
  const [progress, setProgress] = useState<number | null>(null);

  const close = () => {
    if (progress !== null) return;
    setError(null);
    onClose();
  };

  const submit = async () => {
    if (progress !== null) return;
    let failed: string | null;
    setProgress(0);
    if (props.mode === 'collections') {
      if (!day) failed = 'Choose the day to export.';
      else failed = await props.onExport({ from: day, to: day, format }, setProgress);
    } else {
      if (!from || !to) failed = 'Choose both dates of the range.';
      else failed = await props.onExport({ from, to, show }, setProgress);
    }
    setProgress(null);
    setError(failed);
    if (!failed) onClose();
  };
  const reading =
    progress === null ? null : (
      <p role="status" className="text-sm text-gray-600">
        Reading the cash book… {progress.toLocaleString('en-IN')} rows so far.
      </p>
    );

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
          void submit();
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
                    <span className="block text-xs text-gray-600">{choice.detail}</span>
                  </span>
                </label>
              ))}
            </fieldset>
            <p className="text-sm text-gray-600">Covers {formatCalendarDate(day)} only.</p>
            {reading}
            <FormActions
              error={error}
              submitLabel="Export"
              saving={progress !== null}
              gapAbove
              onCancel={close}
            />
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
            {reading}
            <FormActions
              error={error}
              submitLabel="Export CSV"
              saving={progress !== null}
              gapAbove
              onCancel={close}
            />
          </>
        )}
      </form>
    </Modal>
  );
}
