import { useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { containsPattern } from '../foundation/backend/filterEncoding';

export interface VendorMatch {
  id: string;
  name: string;
}

export interface VendorSearch {
  /** The text the matches answer; null before any answer. */
  answeredFor: string | null;
  matches: VendorMatch[];
  error: string | null;
}

const EMPTY: VendorSearch = { answeredFor: null, matches: [], error: null };
export const VENDOR_SEARCH_DELAY_MS = 250;

/**
 * Up to five vendors of the clinic whose name holds the text, letter case aside and every
 * character matched as itself. The read waits until typing pauses; an answer for text that
 * has since changed is dropped.
 */
export function useVendorSearch(clinicId: string | null, text: string): VendorSearch {
  const [result, setResult] = useState<VendorSearch>(EMPTY);
  const latest = useRef(0);
  const query = text.trim();
  const searchable = query.length >= 2 && Boolean(clinicId);

  useEffect(() => {
    const request = ++latest.current;
    if (!searchable) return;
    const timer = setTimeout(async () => {
      const { data, error } = await backendClient
        .from<VendorMatch>('vendors')
        .select('id, name')
        .eq('clinic_id', clinicId!)
        .ilike('name', containsPattern(query))
        .order('name')
        .limit(5);
      if (request !== latest.current) return;
      setResult({
        answeredFor: query,
        matches: error ? [] : (data ?? []),
        error: error ? `Could not search vendors: ${error.message}` : null,
      });
    }, VENDOR_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [clinicId, query, searchable]);

  return searchable ? result : EMPTY;
}
