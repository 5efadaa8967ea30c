import { useEffect, useState } from 'react';
import {
  SELECTION_GROUPS,
  addGroup,
  applyToKeys,
  keysOnScreen,
  teethCount,
  toggleKey,
} from './chartSelection';
import { ToothGlyph } from './ToothGlyph';
import { ToothPanel, type PanelTooth } from './ToothPanel';
import {
  TOOTH_STATUSES,
  chartKey,
  parseChartKey,
  quadrantCaption,
  quadrantTeeth,
  toothForKey,
  toothName,
  type Dentition,
  type Numbering,
  type Quadrant,
  type ToothChartEntry,
} from './toothIdentity';

export interface ToothChartProps {
  arch: Dentition;
  onArchChange?: (arch: Dentition) => void;
  numbering: Numbering;
  onNumberingChange?: (numbering: Numbering) => void;
  data: Record<string, ToothChartEntry>;
  onChange?: (key: string, entry: ToothChartEntry) => void;
  openToothKey?: string | null;
  onOpenToothHandled?: () => void;
  onManagePriceList?: () => void;
  compact?: boolean;
  /** A tooth opens to be seen, not changed. */
  readOnly?: boolean;
}

const LEGEND = ['planned', 'existing_work', 'extracted', 'caries'];

/** The mouth as four quadrants of teeth, as the dentist faces the patient. */
export function ToothChart({
  arch,
  onArchChange,
  numbering,
  onNumberingChange,
  data,
  onChange,
  openToothKey,
  onOpenToothHandled,
  onManagePriceList,
  compact = false,
  readOnly = false,
}: ToothChartProps) {
  const [selection, setSelection] = useState<string[]>([]);
  const [multi, setMulti] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);

  useEffect(() => {
    if (!openToothKey) return;
    const parsed = parseChartKey(openToothKey);
    if (parsed && parsed.dentition !== arch) {
      onArchChange?.(parsed.dentition);
      return;
    }
    if (parsed && toothForKey(openToothKey, numbering)) {
      setSelection([openToothKey]);
      setPanelOpen(true);
    }
    onOpenToothHandled?.();
  }, [openToothKey, arch, numbering, onArchChange, onOpenToothHandled]);

  const onScreen = keysOnScreen(selection, arch);
  const panelTeeth: PanelTooth[] = onScreen.flatMap((key) => {
    const tooth = toothForKey(key, numbering);
    if (!tooth) return [];
    return [
      {
        key,
        label: tooth.label,
        name: toothName(tooth.quadrant, arch, tooth.id) ?? '',
        quadrant: tooth.quadrant,
        imageKey: tooth.imageKey,
      },
    ];
  });

  const tapTooth = (key: string) => {
    if (compact) return;
    if (multi) {
      setSelection((current) => toggleKey(current, key));
      return;
    }
    setSelection([key]);
    setPanelOpen(true);
  };

  const closePanel = () => {
    setSelection([]);
    setPanelOpen(false);
  };

  const renderQuadrant = (quadrant: Quadrant) => (
    <div className={`flex justify-center gap-px ${compact ? '' : 'sm:gap-1'}`}>
      {quadrantTeeth(arch, numbering, quadrant).map((tooth) => {
        const key = chartKey(arch, tooth.id);
        const selected = selection.includes(key);
        const glyph = (
          <ToothGlyph tooth={tooth} entry={data[key]} selected={selected} compact={compact} />
        );
        if (compact) return <div key={key}>{glyph}</div>;
        return (
          <div key={key} className="flex flex-col items-center gap-0.5">
            {multi && (
              <input
                type="checkbox"
                checked={selected}
                onChange={() => tapTooth(key)}
                aria-label={`${selected ? 'Deselect tooth' : 'Select tooth'} ${tooth.label}`}
                className="h-3.5 w-3.5"
              />
            )}
            <button
              type="button"
              data-tooth-key={key}
              aria-label={`Tooth ${tooth.label}`}
              aria-pressed={selected}
              onClick={() => tapTooth(key)}
              className="rounded-lg p-px transition hover:bg-gray-100 sm:p-0.5 dark:hover:bg-slate-800"
            >
              {glyph}
            </button>
          </div>
        );
      })}
    </div>
  );

  const toggleButton = (active: boolean, label: string, onClick: () => void) => (
    <button
      key={label}
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={`rounded-md px-3 py-1 text-xs font-medium ${
        active
          ? 'bg-brand-600 text-white'
          : 'bg-gray-100 text-ink hover:bg-gray-200 dark:bg-slate-800 dark:text-slate-200'
      }`}
    >
      {label}
    </button>
  );

  const caption = (quadrant: Quadrant) => (
    <span className="text-[11px] font-medium text-ink-muted dark:text-slate-400">
      {quadrantCaption(quadrant, arch, numbering)}
    </span>
  );

  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1">
          {toggleButton(arch === 'adult', 'Adult', () => onArchChange?.('adult'))}
          {toggleButton(arch === 'child', 'Child', () => onArchChange?.('child'))}
        </div>
        {!compact && (
          <>
            <div className="flex gap-1">
              {toggleButton(numbering === 'fdi', 'FDI', () => onNumberingChange?.('fdi'))}
              {toggleButton(numbering === 'universal', 'Universal', () =>
                onNumberingChange?.('universal'),
              )}
            </div>
            {!readOnly &&
              toggleButton(multi, 'Select multiple', () => {
                setMulti((on) => !on);
                setSelection([]);
                setPanelOpen(false);
              })}
          </>
        )}
      </div>

      {!compact && multi && (
        <div className="flex flex-wrap gap-1">
          {SELECTION_GROUPS.map((group) => (
            <button
              key={group.label}
              type="button"
              onClick={() => setSelection((current) => addGroup(current, arch, group.quadrants))}
              className="rounded-md border border-gray-300 px-2.5 py-1 text-xs hover:bg-gray-50 dark:border-slate-700 dark:hover:bg-slate-800"
            >
              {group.label}
            </button>
          ))}
        </div>
      )}

      {/* The compact chart sizes its teeth to the card (see ToothGlyph), so it never scrolls. */}
      <div className={compact ? '@container' : 'overflow-x-auto'}>
        <div className="mx-auto w-max space-y-2 py-1">
          <div className="flex justify-between gap-6 px-1">
            {caption('UR')}
            {caption('UL')}
          </div>
          <div className={`flex justify-center gap-1.5 ${compact ? '' : 'sm:gap-6'}`}>
            {renderQuadrant('UR')}
            <span className="w-px bg-gray-300 dark:bg-slate-700" aria-hidden="true" />
            {renderQuadrant('UL')}
          </div>
          <div className="h-px bg-gray-300 dark:bg-slate-700" aria-hidden="true" />
          <div className={`flex justify-center gap-1.5 ${compact ? '' : 'sm:gap-6'}`}>
            {renderQuadrant('LR')}
            <span className="w-px bg-gray-300 dark:bg-slate-700" aria-hidden="true" />
            {renderQuadrant('LL')}
          </div>
          <div className="flex justify-between gap-6 px-1">
            {caption('LR')}
            {caption('LL')}
          </div>
        </div>
      </div>

      {!compact && multi && onScreen.length === 0 && (
        <p className="rounded-lg bg-violet-50 px-3 py-2 text-sm text-violet-800 dark:bg-violet-950 dark:text-violet-200">
          Tap each tooth to pick it, and tap again to drop it. Turn this off to go back to one at a
          time.
        </p>
      )}
      {!compact && multi && onScreen.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 rounded-lg bg-violet-50 px-3 py-2 dark:bg-violet-950">
          <span className="text-sm font-medium text-violet-900 dark:text-violet-100">
            {teethCount(onScreen.length)} selected
          </span>
          {panelTeeth.map((tooth) => (
            <span
              key={tooth.key}
              className="inline-flex items-center gap-1 rounded-full bg-white px-2 py-0.5 text-xs dark:bg-slate-900"
            >
              {tooth.label}
              <button
                type="button"
                aria-label={`Drop tooth ${tooth.label}`}
                onClick={() => setSelection((current) => current.filter((k) => k !== tooth.key))}
              >
                ×
              </button>
            </span>
          ))}
          <button
            type="button"
            onClick={() => setSelection([])}
            className="ml-auto text-xs font-medium text-violet-700 hover:underline dark:text-violet-300"
          >
            Clear
          </button>
          <button
            type="button"
            onClick={() => setPanelOpen(true)}
            className="rounded-md bg-violet-600 px-3 py-1 text-xs font-semibold text-white"
          >
            Done · {teethCount(onScreen.length)}
          </button>
        </div>
      )}

      <div className="flex flex-wrap items-center gap-3 text-xs text-ink-muted dark:text-slate-400">
        {!compact && (
          <span className="inline-flex items-center gap-1">
            <span className="h-3 w-3 rounded-full ring-2 ring-violet-500" /> Selected
          </span>
        )}
        {TOOTH_STATUSES.filter((status) => LEGEND.includes(status.status)).map((status) => (
          <span key={status.status} className="inline-flex items-center gap-1">
            <span
              className="h-3 w-3 rounded-full dark:ring-1 dark:ring-white/40"
              style={{ backgroundColor: status.color }}
            />
            {status.label}
          </span>
        ))}
      </div>
      {!compact && (
        <p className="text-xs text-ink-muted dark:text-slate-400">
          {arch === 'adult' ? 'Permanent teeth' : 'Primary teeth'} ·{' '}
          {numbering === 'fdi'
            ? 'FDI World Dental Federation standard'
            : 'Universal Numbering System'}
        </p>
      )}

      {!compact && panelOpen && panelTeeth.length > 0 && (
        <ToothPanel
          teeth={panelTeeth}
          records={data}
          onApply={(change) => {
            for (const [key, entry] of applyToKeys(
              panelTeeth.map((tooth) => tooth.key),
              data,
              numbering,
              change,
            )) {
              onChange?.(key, entry);
            }
          }}
          onClose={closePanel}
          onManagePriceList={onManagePriceList}
          readOnly={readOnly}
        />
      )}
    </div>
  );
}
