import { MoreVertical } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { usePressOutside } from '../foundation/layout/usePressOutside';
import { PatientAvatar } from '../foundation/ui/PatientAvatar';
import { formatDateTime } from './patientFormat';
import { registrationInstant, shownPatientNumber, type PatientRow } from './patientRecords';
import { patientKey, type PatientRowActions } from './PatientTable';
import { useRowWindow } from '../foundation/ui/useRowWindow';

const CARD_HEIGHT = 92;

export interface PatientCardsProps extends PatientRowActions {
  patients: readonly PatientRow[];
  places: ReadonlyMap<string, number>;
  lastVisit: ReadonlyMap<string, string>;
  onCall(patient: PatientRow): void;
  /** The cards in view reach the last one held. */
  onEndReached?: () => void;
  /** Every card is held: no page of the list remains to be read. */
  complete: boolean;
}

function visitLine(patient: PatientRow, lastVisit: string | undefined): string | null {
  if (lastVisit) return `Last visit ${formatDateTime(lastVisit)}`;
  const registered = registrationInstant(patient);
  return registered ? `Registered ${formatDateTime(registered)}` : null;
}

/** The narrow-screen list: one card per patient, drawing only the cards in view. */
export function PatientCards(props: PatientCardsProps) {
  const { patients } = props;
  const view = useRowWindow(patients, patientKey, {
    rowHeight: CARD_HEIGHT,
    onEndReached: props.onEndReached,
    complete: props.complete,
  });
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const closeMenu = useCallback(() => setMenuFor(null), []);
  usePressOutside(menuRef, menuFor !== null, closeMenu);

  const choose = (action: (patient: PatientRow) => void, patient: PatientRow) => {
    setMenuFor(null);
    action(patient);
  };

  return (
    <div
      ref={view.scrollingListRef}
      role="list"
      aria-label="Patients"
      className="max-h-[calc(100vh-16rem)] min-h-64 overflow-auto"
    >
      {view.parts.map((part) => {
        if (part.kind === 'space')
          return <div key={part.key} style={{ height: part.height }} aria-hidden="true" />;
        const patient = patients[part.index];
        const line = visitLine(patient, props.lastVisit.get(patient.id));
        return (
          <div
            role="listitem"
            key={patient.id}
            {...view.itemProps(part.index)}
            style={{ height: CARD_HEIGHT }}
            className="pb-2"
          >
            <div
              onClick={() => props.onOpen(patient)}
              className="relative flex h-full cursor-pointer items-center gap-3 rounded-2xl border border-gray-200 bg-white px-4 dark:border-slate-800 dark:bg-slate-900"
            >
              <PatientAvatar
                name={patient.name}
                gender={patient.gender}
                className="h-10 w-10 shrink-0"
              />
              <div className="min-w-0 flex-1">
                <div className="truncate font-medium text-ink dark:text-white">{patient.name}</div>
                <div className="truncate text-sm text-ink-muted">{patient.phone}</div>
                {line && <div className="truncate text-xs text-ink-muted">{line}</div>}
              </div>
              <span className="shrink-0 text-xs font-semibold text-brand-700 dark:text-brand-200">
                #{shownPatientNumber(props.places.get(patient.id))}
              </span>
              <div
                className="relative shrink-0"
                onClick={(event) => event.stopPropagation()}
                ref={menuFor === patient.id ? menuRef : undefined}
              >
                <button
                  type="button"
                  title="More"
                  aria-label="More"
                  aria-expanded={menuFor === patient.id}
                  onClick={() => setMenuFor(menuFor === patient.id ? null : patient.id)}
                  className="rounded-lg p-1.5 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800"
                >
                  <MoreVertical aria-hidden="true" className="h-4 w-4" />
                </button>
                {menuFor === patient.id && (
                  <div
                    role="menu"
                    className="absolute top-full right-0 z-20 mt-1 w-32 overflow-hidden rounded-xl border border-gray-200 bg-white py-1 shadow-lg dark:border-slate-700 dark:bg-slate-900"
                  >
                    {props.onEdit && (
                      <MenuEntry label="Edit" onClick={() => choose(props.onEdit!, patient)} />
                    )}
                    <MenuEntry label="Call" onClick={() => choose(props.onCall, patient)} />
                    {props.onDelete && (
                      <MenuEntry
                        label="Delete"
                        danger
                        onClick={() => choose(props.onDelete!, patient)}
                      />
                    )}
                  </div>
                )}
              </div>
            </div>
          </div>
        );
      })}
    </div>
  );
}

function MenuEntry({
  label,
  onClick,
  danger,
}: {
  label: string;
  onClick(): void;
  danger?: boolean;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onClick}
      className={`block w-full px-3 py-2 text-left text-sm hover:bg-gray-50 dark:hover:bg-slate-800 ${
        danger ? 'text-red-600' : 'text-ink dark:text-slate-200'
      }`}
    >
      {label}
    </button>
  );
}
