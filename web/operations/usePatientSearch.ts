import { useEffect, useRef, useState } from 'react';
import { searchPatients, type PatientMatch } from './patientSearch';

/**
 * Patient matches for the text typed, `delayMs` after the last keystroke; a text shorter than
 * `minLength` (after trimming) clears them, and an answer for an older text never lands.
 */
export function usePatientSearch(
  text: string,
  rootClinicId: string | null,
  options: { minLength: number; limit: number; delayMs: number },
): [PatientMatch[], () => void] {
  const [results, setResults] = useState<PatientMatch[]>([]);
  const latest = useRef(0);
  const { minLength, limit, delayMs } = options;

  useEffect(() => {
    const ticket = ++latest.current;
    const trimmed = text.trim();
    if (trimmed.length < minLength) {
      setResults([]);
      return;
    }
    const timer = setTimeout(() => {
      void searchPatients(trimmed, rootClinicId, limit).then((found) => {
        if (ticket === latest.current) setResults(found);
      });
    }, delayMs);
    return () => clearTimeout(timer);
  }, [text, rootClinicId, minLength, limit, delayMs]);

  const clear = () => {
    latest.current += 1;
    setResults([]);
  };
  return [results, clear];
}
