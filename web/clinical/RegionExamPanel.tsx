import { Check } from 'lucide-react';
import { useRef, useState } from 'react';
import { useToast } from '../foundation/ui/ToastProvider';
import { MASTER_LIST_TABLES } from '../settings/masterListTables';
import { PricedSuggestInput, type PendingText } from './PricedSuggestInput';
import {
  REGION_PICTURE_KEYS,
  REGION_STATUSES,
  buildRegionEntry,
  panelValuesOf,
  samePanelValues,
  regionPictureUrl,
  type RegionExamEntry,
  type RegionPanelValues,
} from './regionExam';
import { SidePanel } from './SidePanel';

interface ExamPanelProps {
  pictureKey: string;
  label: string;
  entry: RegionExamEntry | null | undefined;
  onSave(entry: RegionExamEntry): void;
  onClose(): void;
  /** Shown without a way to change it, for a member who may not change the visit. */
  readOnly?: boolean;
}

export function RegionPicture({
  pictureKey,
  className,
}: {
  pictureKey: string;
  className: string;
}) {
  return REGION_PICTURE_KEYS.includes(pictureKey) ? (
    <img src={regionPictureUrl(pictureKey)} alt="" className={`${className} object-contain`} />
  ) : (
    <span className={`${className} block rounded-lg bg-gray-200 dark:bg-slate-700`} />
  );
}

/** Status, diagnosis, procedure and note of one region or side; each change saves at once. */
function ExamPanel({
  pictureKey,
  label,
  entry,
  onSave,
  onClose,
  readOnly = false,
}: ExamPanelProps) {
  const { showToast } = useToast();
  const [values, setValues] = useState<RegionPanelValues>(() => panelValuesOf(entry));
  const [notesAtFocus, setNotesAtFocus] = useState(values.notes);
  const diagnosisBox = useRef<PendingText>(null);
  const procedureBox = useRef<PendingText>(null);

  // A box hands its text over from a timer; the latest values live here so no handler reads older ones.
  const latest = useRef(values);

  const show = (next: RegionPanelValues) => {
    latest.current = next;
    setValues(next);
  };

  const save = (change: Partial<RegionPanelValues>) => {
    const next = { ...latest.current, ...change };
    show(next);
    onSave(buildRegionEntry(entry, next));
  };

  /** The panel's values with what is still typed in the boxes, as their blur would hand it over. */
  const withTyped = (): RegionPanelValues => {
    const next = { ...latest.current };
    const diagnosis = diagnosisBox.current?.take() ?? null;
    if (diagnosis !== null) next.diagnosis = diagnosis.name;
    const procedure = procedureBox.current?.take() ?? null;
    if (procedure !== null)
      Object.assign(next, { procedure: procedure.name, fee: procedure.price });
    return next;
  };

  const close = () => {
    if (readOnly) {
      onClose();
      return;
    }
    const next = withTyped();
    if (!samePanelValues(next, panelValuesOf(entry))) save(next);
    onClose();
  };

  return (
    <SidePanel
      title="Examination"
      subtitle={label}
      ariaLabel={`Examination ${label}`}
      onClose={close}
      footer={
        !readOnly && (
          <div className="flex items-center justify-between gap-3">
            <p className="text-xs text-ink-muted dark:text-slate-400">
              Status &amp; note save automatically. Add a procedure to plan treatment.
            </p>
            <button
              type="button"
              onClick={() => {
                save(withTyped());
                showToast('Findings saved.');
                onClose();
              }}
              className="rounded-lg bg-brand-600 px-4 py-2 text-sm font-medium text-white hover:bg-brand-700"
            >
              Save
            </button>
          </div>
        )
      }
    >
      <fieldset disabled={readOnly} className="min-w-0 space-y-5">
        <div className="flex items-center gap-4 rounded-xl border border-gray-100 p-3 dark:border-slate-800">
          <RegionPicture pictureKey={pictureKey} className="h-20 w-20" />
          <span className="font-semibold">{label}</span>
        </div>
        <section>
          <h3 className="mb-2 text-sm font-semibold">Status</h3>
          <div className="flex flex-wrap gap-2">
            {REGION_STATUSES.map((status) => {
              const chosen = values.status === status.status;
              return (
                <button
                  key={status.status}
                  type="button"
                  aria-pressed={chosen}
                  onClick={() => save({ status: status.status })}
                  style={
                    chosen
                      ? { backgroundColor: status.color, borderColor: status.color }
                      : undefined
                  }
                  className={`inline-flex items-center gap-1 rounded-full border px-3 py-1.5 text-sm font-medium ${
                    chosen ? 'text-white' : 'border-gray-300 dark:border-slate-700'
                  }`}
                >
                  {chosen && <Check aria-hidden="true" className="h-4 w-4" />}
                  {status.label}
                </button>
              );
            })}
          </div>
        </section>
        <PricedSuggestInput
          ref={diagnosisBox}
          label="Diagnosis"
          table={MASTER_LIST_TABLES.diagnosis}
          value={values.diagnosis}
          onSelect={(name) => save({ diagnosis: name })}
          placeholder="Type diagnosis or select suggestion..."
        />
        <PricedSuggestInput
          ref={procedureBox}
          label="Procedure"
          table="procedures"
          value={values.procedure}
          onSelect={(name, price) => save({ procedure: name, fee: price })}
          placeholder="Type procedure or select suggestion..."
          withPrice
        />
        {values.fee !== null && (
          <div className="rounded-xl bg-emerald-50 px-4 py-3 dark:bg-emerald-950">
            <p className="text-xs text-ink-muted dark:text-slate-400">Procedure Fee</p>
            <p className="text-lg font-semibold">₹{values.fee}</p>
            <p className="text-xs text-ink-muted dark:text-slate-400">From your price list</p>
          </div>
        )}
        <div>
          <label htmlFor="region-note" className="mb-1 block text-sm font-medium">
            Note <span className="font-normal text-ink-muted">(optional)</span>
          </label>
          <textarea
            id="region-note"
            rows={3}
            value={values.notes}
            placeholder="Findings, observations..."
            onFocus={() => setNotesAtFocus(values.notes)}
            onChange={(event) => show({ ...latest.current, notes: event.target.value })}
            onBlur={() => {
              if (values.notes !== notesAtFocus) save({});
            }}
            className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm dark:border-slate-700 dark:bg-slate-950"
          />
        </div>
      </fieldset>
    </SidePanel>
  );
}

export interface SoftTissueExamPanelProps {
  regionKey: string;
  label: string;
  entry: RegionExamEntry | null | undefined;
  onSave(entry: RegionExamEntry): void;
  onClose(): void;
  readOnly?: boolean;
}

export function SoftTissueExamPanel({ regionKey, ...rest }: SoftTissueExamPanelProps) {
  return <ExamPanel pictureKey={regionKey} {...rest} />;
}

export interface TmjExamPanelProps {
  side: string;
  label: string;
  entry: RegionExamEntry | null | undefined;
  onSave(entry: RegionExamEntry): void;
  onClose(): void;
  readOnly?: boolean;
}

export function TmjExamPanel({ side, ...rest }: TmjExamPanelProps) {
  return <ExamPanel pictureKey={side} {...rest} />;
}
