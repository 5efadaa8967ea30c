import {
  useEffect,
  useId,
  useImperativeHandle,
  useRef,
  useState,
  type ReactNode,
  type Ref,
} from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { useEscapeToClose } from '../foundation/ui/useEscapeToClose';
import {
  DEFAULT_COLUMNS,
  detectColumns,
  exactNamePrice,
  matchSuggestions,
  type PricedSuggestion,
  type SuggestColumns,
} from './priceSuggestions';

/** Column choices per table, kept while the page lives. */
const columnsByTable = new Map<string, SuggestColumns>();

export const LOOKUP_DELAY_MS = 250;
export const CLOSE_DELAY_MS = 150;

/** What a box hands over: a name, with its price when the price list names it so. */
export interface HandedText {
  name: string;
  price: number | null;
}

/** Lets a panel that closes or saves take what is typed but not yet handed over. */
export interface PendingText {
  /** The typed text when it differs from the value and was not handed over; then it counts as handed over. */
  take(): HandedText | null;
}

export interface PricedSuggestInputProps {
  ref?: Ref<PendingText>;
  label: string;
  table: string;
  value: string;
  onSelect(name: string, price: number | null): void;
  placeholder?: string;
  withPrice?: boolean;
}

/** A text box suggesting rows of a price or term table; the typed text never leaves the page. */
export function PricedSuggestInput({
  ref,
  label,
  table,
  value,
  onSelect,
  placeholder,
  withPrice = false,
}: PricedSuggestInputProps) {
  const [text, setText] = useState(value);
  const [open, setOpen] = useState(false);
  const [searching, setSearching] = useState(false);
  const [suggestions, setSuggestions] = useState<PricedSuggestion[]>([]);
  const lookupTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const lookupRun = useRef(0);
  const handedOver = useRef<string | null>(null);
  // The table's rows as last read, so a typed name can be priced the moment it is handed over.
  const readRows = useRef<{ rows: Record<string, unknown>[]; columns: SuggestColumns } | null>(
    null,
  );
  const inputId = useId();

  useEffect(() => setText(value), [value]);

  const takePending = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    const trimmed = text.trim();
    if (trimmed === value || trimmed === handedOver.current) return null;
    handedOver.current = trimmed;
    return { name: trimmed, price: typedPrice(trimmed) };
  };

  useImperativeHandle(ref, () => ({ take: takePending }));

  useEffect(
    () => () => {
      if (lookupTimer.current) clearTimeout(lookupTimer.current);
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const typedPrice = (name: string) =>
    withPrice && readRows.current
      ? exactNamePrice(readRows.current.rows, readRows.current.columns, name)
      : null;

  const readTable = async () => {
    const { data, error } = await backendClient.from(table).select('*').limit(50);
    const rows = !error && data ? data : [];
    let columns = columnsByTable.get(table);
    if (!columns && rows.length > 0) {
      columns = detectColumns(rows[0]);
      columnsByTable.set(table, columns);
    }
    readRows.current = { rows, columns: columns ?? DEFAULT_COLUMNS };
    return readRows.current;
  };

  const lookup = async (typed: string) => {
    const run = ++lookupRun.current;
    setSearching(true);
    const { rows, columns } = await readTable();
    if (run !== lookupRun.current) return;
    setSearching(false);
    setSuggestions(matchSuggestions(rows, columns, typed));
  };

  // A priced box reads its list as it is entered, so a name typed quickly is priced on hand-over.
  const onFocus = () => {
    if (withPrice && !readRows.current) void readTable();
  };

  const onType = (next: string) => {
    handedOver.current = null;
    setText(next);
    setOpen(true);
    if (lookupTimer.current) clearTimeout(lookupTimer.current);
    if (!next.trim()) {
      lookupRun.current += 1;
      setSearching(false);
      setSuggestions([]);
      return;
    }
    lookupTimer.current = setTimeout(() => void lookup(next), LOOKUP_DELAY_MS);
  };

  const pick = (name: string, price: number | null) => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    handedOver.current = name;
    setText(name);
    setOpen(false);
    onSelect(name, price);
  };

  const onBlur = () => {
    closeTimer.current = setTimeout(() => {
      setOpen(false);
      const typed = takePending();
      if (typed !== null) onSelect(typed.name, typed.price);
    }, CLOSE_DELAY_MS);
  };

  // Escape puts the list away before the panel or dialog the field sits in.
  useEscapeToClose(() => setOpen(false), open && text.trim() !== '');

  const required = label.endsWith('*');
  const shownLabel = required ? label.slice(0, -1).trimEnd() : label;
  const trimmed = text.trim();

  return (
    <div className="relative">
      <label
        htmlFor={inputId}
        className="mb-1 block text-sm font-medium text-ink dark:text-slate-200"
      >
        {shownLabel}
        {required && <span className="ml-0.5 text-red-600">*</span>}
      </label>
      <input
        id={inputId}
        type="text"
        value={text}
        placeholder={placeholder}
        autoComplete="off"
        onChange={(event) => onType(event.target.value)}
        onFocus={onFocus}
        onBlur={onBlur}
        className="w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-ink focus:border-brand-500 focus:outline-none dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100"
      />
      {open && trimmed && (
        <div className="absolute z-10 mt-1 max-h-60 w-full overflow-auto rounded-lg border border-gray-200 bg-white py-1 shadow-lg dark:border-slate-700 dark:bg-slate-900">
          {searching && (
            <p role="status" className="px-3 py-2 text-sm text-ink-muted">
              Searching...
            </p>
          )}
          {!searching && suggestions.length === 0 && (
            <button
              type="button"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => pick(trimmed, null)}
              className="w-full px-3 py-2 text-left text-sm hover:bg-gray-50 dark:hover:bg-slate-800"
            >
              Use "{trimmed}"
            </button>
          )}
          {suggestions.length > 0 && (
            <ul role="listbox" aria-label={`${shownLabel} suggestions`}>
              {suggestions.map((suggestion) => (
                <SuggestionOption
                  key={suggestion.id}
                  onPick={() => pick(suggestion.name, suggestion.price)}
                >
                  <span>{suggestion.name}</span>
                  {withPrice && suggestion.price !== null && (
                    <span className="text-ink-muted">₹{suggestion.price}</span>
                  )}
                </SuggestionOption>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}

/**
 * One entry of the list: taken by a click, or by Enter or Space once Tab has reached it. A press
 * does not take the focus from the field, whose blur would close the list first.
 */
function SuggestionOption({ onPick, children }: { onPick(): void; children: ReactNode }) {
  return (
    <li
      role="option"
      aria-selected="false"
      tabIndex={0}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPick}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        onPick();
      }}
      className="flex w-full cursor-pointer items-center justify-between gap-2 px-3 py-2 text-left text-sm hover:bg-gray-50 focus:bg-gray-50 focus:outline-none dark:text-slate-100 dark:hover:bg-slate-800 dark:focus:bg-slate-800"
    >
      {children}
    </li>
  );
}
