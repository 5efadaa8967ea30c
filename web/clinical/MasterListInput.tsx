import { X } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { containsPattern } from '../foundation/backend/filterEncoding';
import {
  addTerm,
  existenceReadLimit,
  hasExactName,
  literalMatches,
  removeTerm,
  toSuggestions,
  type Suggestion,
} from './masterListTerms';

export const SEARCH_DELAY_MS = 250;
const CLOSE_DELAY_MS = 150;

export interface MasterListInputProps {
  label: string;
  table: string;
  values: string[];
  onChange(values: string[]): void;
  placeholder?: string;
}

/** A tag input over one of the clinic's master lists; new terms join the list. */
export function MasterListInput({
  label,
  table,
  values,
  onChange,
  placeholder,
}: MasterListInputProps) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [searching, setSearching] = useState(false);
  const [suggestions, setSuggestions] = useState<Suggestion[]>([]);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inputId = useId();
  const trimmed = text.trim();

  useEffect(() => {
    if (!trimmed) {
      setSuggestions([]);
      setSearching(false);
      return;
    }
    let current = true;
    const timer = setTimeout(async () => {
      setSearching(true);
      const { data, error } = await backendClient
        .from(table)
        .select('id,name')
        .ilike('name', containsPattern(trimmed))
        .limit(8);
      if (!current) return;
      setSearching(false);
      setSuggestions(error ? [] : literalMatches(toSuggestions(data), trimmed));
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [trimmed, table]);

  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
    },
    [],
  );

  const add = (term: string) => {
    const next = addTerm(values, term);
    setText('');
    setOpen(false);
    if (!next) return;
    onChange(next);
    void rememberTerm(table, term.trim());
  };

  const offerAdd =
    trimmed !== '' && !suggestions.some((s) => s.name.toLowerCase() === trimmed.toLowerCase());

  return (
    <div className="relative">
      <label
        htmlFor={inputId}
        className="mb-1 block text-xs font-semibold tracking-wide text-ink-muted uppercase dark:text-slate-400"
      >
        {label}
      </label>
      <div className="flex min-h-10 flex-wrap items-center gap-1.5 rounded-lg border border-gray-300 bg-white px-2 py-1.5 dark:border-slate-700 dark:bg-slate-900">
        {values.map((value) => (
          <span
            key={value}
            className="inline-flex items-center gap-1 rounded-full bg-brand-50 px-2 py-0.5 text-xs text-brand-800 dark:bg-slate-800 dark:text-slate-100"
          >
            {value}
            <button
              type="button"
              aria-label={`Remove ${value}`}
              onClick={() => onChange(removeTerm(values, value))}
              className="rounded-full p-0.5 hover:bg-brand-100 dark:hover:bg-slate-700"
            >
              <X aria-hidden="true" className="h-3 w-3" />
            </button>
          </span>
        ))}
        <input
          id={inputId}
          type="text"
          value={text}
          autoComplete="off"
          placeholder={placeholder ?? `e.g. ${label}`}
          onChange={(event) => {
            setText(event.target.value);
            setOpen(true);
          }}
          onFocus={() => setOpen(true)}
          onBlur={() => {
            closeTimer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
          }}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || !trimmed) return;
            event.preventDefault();
            add(text);
          }}
          className="min-w-24 flex-1 bg-transparent px-1 py-0.5 text-sm text-ink outline-none dark:text-slate-100"
        />
      </div>
      {open && trimmed && (
        <ul
          aria-label={`${label} suggestions`}
          className="absolute z-10 mt-1 max-h-60 w-full overflow-auto rounded-lg border border-gray-200 bg-white py-1 shadow-lg dark:border-slate-700 dark:bg-slate-900"
        >
          {offerAdd && (
            <li>
              <button
                type="button"
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => add(text)}
                className="w-full px-3 py-2 text-left text-sm hover:bg-gray-50 dark:text-slate-100 dark:hover:bg-slate-800"
              >
                <span className="block font-medium">Add "{trimmed}"</span>
                <span className="block text-xs text-ink-muted">Save to master list</span>
              </button>
            </li>
          )}
          {searching && <li className="px-3 py-2 text-sm text-ink-muted">Searching...</li>}
          {suggestions.map((suggestion) => (
            <li key={suggestion.id}>
              <button
                type="button"
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => add(suggestion.name)}
                className="flex w-full items-center justify-between px-3 py-2 text-left text-sm hover:bg-gray-50 dark:text-slate-100 dark:hover:bg-slate-800"
              >
                <span>{suggestion.name}</span>
                <span className="text-xs text-ink-muted">Enter</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** Adds the term to the master list unless a row of that name (ignoring case) exists. */
async function rememberTerm(table: string, term: string): Promise<void> {
  const { data, error } = await backendClient
    .from(table)
    .select('name')
    .ilike('name', term)
    .limit(existenceReadLimit(term));
  if (error || hasExactName(data ?? [], term)) return;
  await backendClient.from(table).insert({ name: term });
}
