import { Pencil, Phone, Trash2 } from 'lucide-react';
import { useRef, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { PatientAvatar } from '../foundation/ui/PatientAvatar';
import {
  MIN_PATIENT_COLUMN_WIDTH,
  type PatientColumn,
  type PatientColumnKey,
} from './patientColumns';
import { formatDateTime, formatRelativeTime, formatShortDate } from './patientFormat';
import {
  capitalise,
  registrationInstant,
  shownPatientNumber,
  type PatientRow,
} from './patientRecords';
import { SpaceRow } from '../foundation/ui/SpaceRow';
import { useRowWindow } from '../foundation/ui/useRowWindow';

export const TABLE_ROW_HEIGHT = 64;

export interface PatientRowActions {
  onOpen(patient: PatientRow): void;
  onEdit: ((patient: PatientRow) => void) | null;
  onDelete: ((patient: PatientRow) => void) | null;
}

export interface PatientTableProps extends PatientRowActions {
  patients: readonly PatientRow[];
  columns: readonly PatientColumn[];
  widths: Record<PatientColumnKey, number>;
  onResize(key: PatientColumnKey, width: number): void;
  /** The rows in view reach the last one held. */
  onEndReached?: () => void;
  /** Every row is held: no page of the list remains to be read. */
  complete: boolean;
  places: ReadonlyMap<string, number>;
  lastVisit: ReadonlyMap<string, string>;
  now: Date;
}

const dash = (value: string | null | undefined) => value || '—';

function firstAddressPart(address: string | null): string {
  const first = (address ?? '').split(',')[0].trim();
  return first || 'No address on file';
}

function Chip({ children }: { children: ReactNode }) {
  return (
    <span className="inline-block max-w-full truncate rounded-full bg-brand-50 px-2 py-0.5 text-xs font-medium text-brand-700 dark:bg-slate-800 dark:text-brand-200">
      {children}
    </span>
  );
}

function cellContent(
  key: PatientColumnKey,
  patient: PatientRow,
  props: PatientTableProps,
): ReactNode {
  switch (key) {
    case 'patientId':
      return shownPatientNumber(props.places.get(patient.id));
    case 'details':
      return (
        <div className="flex min-w-0 items-center gap-3">
          <PatientAvatar name={patient.name} gender={patient.gender} className="h-9 w-9 shrink-0" />
          <div className="min-w-0">
            <div className="truncate font-medium text-ink dark:text-white">{patient.name}</div>
            <div className="truncate text-xs text-ink-muted">
              {firstAddressPart(patient.address)}
            </div>
          </div>
        </div>
      );
    case 'contact':
      return (
        <span className="flex items-center gap-1.5">
          <Phone aria-hidden="true" className="h-3.5 w-3.5 shrink-0 text-ink-muted" />
          <span className="truncate">{patient.phone}</span>
        </span>
      );
    case 'genderAge':
      return (
        <span className="flex items-center gap-1.5">
          {patient.gender ? <Chip>{capitalise(patient.gender)}</Chip> : '—'}
          {typeof patient.age === 'number' && patient.age !== 0 && <span>{patient.age}y</span>}
        </span>
      );
    case 'treatment':
      return patient.treatment ? <Chip>{patient.treatment}</Chip> : '—';
    case 'address':
      return dash(patient.address);
    case 'dob':
      return patient.date_of_birth ? formatShortDate(patient.date_of_birth) : '—';
    case 'bloodGroup':
      return dash(patient.blood_group);
    case 'allergies':
      return dash(patient.allergies);
    case 'referredBy':
      return dash(patient.referred_by);
    case 'registered': {
      const instant = registrationInstant(patient);
      if (!instant) return '—';
      return (
        <div className="min-w-0">
          <div className="truncate">{formatRelativeTime(instant, props.now)}</div>
          <div className="truncate text-xs text-ink-muted">{formatDateTime(instant)}</div>
        </div>
      );
    }
    case 'lastVisit': {
      const visit = props.lastVisit.get(patient.id);
      return visit ? formatDateTime(visit) : 'No visits yet';
    }
    case 'actions':
      return (
        <div className="flex justify-end gap-1">
          {props.onEdit && (
            <button
              type="button"
              title="Edit patient"
              aria-label="Edit patient"
              onClick={() => props.onEdit?.(patient)}
              className="rounded-lg p-1.5 text-ink-muted hover:bg-gray-100 hover:text-brand-700 dark:hover:bg-slate-800"
            >
              <Pencil aria-hidden="true" className="h-4 w-4" />
            </button>
          )}
          {props.onDelete && (
            <button
              type="button"
              title="Delete patient"
              aria-label="Delete patient"
              onClick={() => props.onDelete?.(patient)}
              className="rounded-lg p-1.5 text-ink-muted hover:bg-red-50 hover:text-red-600 dark:hover:bg-slate-800"
            >
              <Trash2 aria-hidden="true" className="h-4 w-4" />
            </button>
          )}
        </div>
      );
  }
}

/** Starts a drag of a header's right edge; the column follows the mouse until release. */
function useColumnDrag(onResize: PatientTableProps['onResize']) {
  const drag = useRef<{ key: PatientColumnKey; startX: number; startWidth: number } | null>(null);
  return (key: PatientColumnKey, width: number) => (event: ReactMouseEvent) => {
    event.preventDefault();
    drag.current = { key, startX: event.clientX, startWidth: width };
    const onMove = (move: MouseEvent) => {
      const current = drag.current;
      if (!current) return;
      onResize(
        current.key,
        Math.max(MIN_PATIENT_COLUMN_WIDTH, current.startWidth + move.clientX - current.startX),
      );
    };
    const onUp = () => {
      drag.current = null;
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
  };
}

export const patientKey = (patient: PatientRow) => patient.id;

/** The wide-screen list: chosen columns, resizable, drawing only the rows in view. */
export function PatientTable(props: PatientTableProps) {
  const { patients, columns, widths } = props;
  const view = useRowWindow(patients, patientKey, {
    rowHeight: TABLE_ROW_HEIGHT,
    onEndReached: props.onEndReached,
    complete: props.complete,
  });
  const startDrag = useColumnDrag(props.onResize);
  const totalWidth = columns.reduce((sum, column) => sum + widths[column.key], 0);

  return (
    <div
      ref={view.boxRef}
      className="max-h-[calc(100vh-17rem)] min-h-64 overflow-auto rounded-2xl border border-gray-200 bg-white dark:border-slate-800 dark:bg-slate-900"
    >
      <table
        className="table-fixed border-collapse text-sm text-ink dark:text-slate-200"
        style={{ width: totalWidth, minWidth: '100%' }}
        aria-rowcount={view.rowCount}
      >
        <colgroup>
          {columns.map((column) => (
            <col key={column.key} style={{ width: widths[column.key] }} />
          ))}
        </colgroup>
        <thead className="sticky top-0 z-10 bg-gray-50 dark:bg-slate-800">
          <tr aria-rowindex={1}>
            {columns.map((column, index) => (
              <th
                key={column.key}
                scope="col"
                className={`relative px-3 py-3 text-xs font-semibold tracking-wide text-ink-muted uppercase ${
                  column.key === 'actions' ? 'text-right' : 'text-left'
                } ${index < columns.length - 1 ? 'border-r border-gray-200 dark:border-slate-700' : ''}`}
              >
                <span className="block truncate">{column.label}</span>
                <span
                  aria-hidden="true"
                  onMouseDown={startDrag(column.key, widths[column.key])}
                  className="absolute top-0 right-0 h-full w-2 cursor-col-resize hover:bg-brand-200"
                />
              </th>
            ))}
          </tr>
        </thead>
        <tbody ref={view.listRef}>
          {view.parts.map((part) => {
            if (part.kind === 'space')
              return <SpaceRow key={part.key} height={part.height} columns={columns.length} />;
            const patient = patients[part.index];
            return (
              <tr
                key={patient.id}
                {...view.rowProps(part.index)}
                onClick={() => props.onOpen(patient)}
                style={{ height: TABLE_ROW_HEIGHT }}
                className="cursor-pointer border-t border-gray-100 hover:bg-brand-50/50 dark:border-slate-800 dark:hover:bg-slate-800/60"
              >
                {columns.map((column) => (
                  <td
                    key={column.key}
                    onClick={
                      column.key === 'actions' ? (event) => event.stopPropagation() : undefined
                    }
                    className="overflow-hidden px-3 text-ellipsis whitespace-nowrap"
                  >
                    {cellContent(column.key, patient, props)}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
