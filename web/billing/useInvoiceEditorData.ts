import { useCallback, useEffect, useRef, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import { useRead, type Read } from '../foundation/backend/useRead';
import { containsPattern } from '../foundation/backend/filterEncoding';
import { fetchClinicSettings, type ClinicSettingsRow } from '../foundation/security/masterPassword';
import { loadInvoice, type LoadedInvoice } from './invoiceEditorData';

export interface InvoicePatient {
  id: string;
  name: string | null;
  phone: string | null;
}

export interface GstSettings {
  applies: boolean;
  cgst: string;
  sgst: string;
  clinicName: string;
}

export interface CatalogueMedication {
  name: string;
  dosage?: string | null;
  duration?: string | null;
  default_qty?: number | null;
}

export interface PatientAppointment {
  id: string;
  date: string;
  time: string | null;
}

/** The clinic's security settings, which guard removals behind the master password. */
export function useSecurityRow(): ClinicSettingsRow | null {
  const [securityRow, setSecurityRow] = useState<ClinicSettingsRow | null>(null);
  useEffect(() => {
    void fetchClinicSettings().then(({ data }) => setSecurityRow(data));
  }, []);
  return securityRow;
}

/** No GST: what the figures of a clinic without a GST number are taken at. */
export const NO_GST: GstSettings = { applies: false, cgst: '0', sgst: '0', clinicName: '' };

/** The clinic's GST rates and name, read afresh at each opening; the rates stay editable. */
export function useClinicGst(open: boolean): Read<GstSettings> {
  return useRead(() => (open ? readClinicGst() : null), [open]);
}

async function readClinicGst(): Promise<BackendResult<GstSettings>> {
  const { data, error } = await backendClient
    .from<{
      gst_cgst_percent: number | null;
      gst_sgst_percent: number | null;
      gst_number: string | null;
      clinic_name: string | null;
    }>('clinic_settings')
    .select('gst_cgst_percent, gst_sgst_percent, gst_number, clinic_name')
    .limit(1)
    .maybeSingle();
  if (error) return { data: null, error };
  // A clinic without a settings row has no GST number: its invoices carry no GST.
  const applies = Boolean(data?.gst_number?.trim());
  return {
    data: {
      applies,
      cgst: applies ? String(data?.gst_cgst_percent ?? 9) : NO_GST.cgst,
      sgst: applies ? String(data?.gst_sgst_percent ?? 9) : NO_GST.sgst,
      clinicName: data?.clinic_name ?? '',
    },
    error: null,
  };
}

/**
 * The invoice on screen, with a reload that keeps the last copy until the new one arrives;
 * `failed` says why the last read failed.
 */
export function useLoadedInvoice() {
  const [loaded, setLoaded] = useState<LoadedInvoice | null>(null);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState<string | null>(null);
  const reload = useCallback(async (id: string) => {
    setLoading(true);
    setFailed(null);
    const { data, error } = await loadInvoice(id);
    setLoading(false);
    if (data) setLoaded(data);
    else setFailed(error?.message ?? 'No answer.');
  }, []);
  const clear = useCallback(() => {
    setLoaded(null);
    setFailed(null);
  }, []);
  return { loaded, loading, failed, reload, clear };
}

export interface InvoiceCatalogue {
  procedures: { name: string; price: unknown }[];
  medications: CatalogueMedication[];
}

/** The treatments and medications a new line of a draft can be picked from. */
export function useInvoiceCatalogue(
  open: boolean,
  invoiceId: string | null,
): Read<InvoiceCatalogue> {
  return useRead(() => (open && invoiceId ? readCatalogue() : null), [open, invoiceId]);
}

async function readCatalogue(): Promise<BackendResult<InvoiceCatalogue>> {
  const [procedures, medications] = await Promise.all([
    backendClient.from<{ name: string; price: unknown }>('procedures').select('*').order('name'),
    backendClient.from<CatalogueMedication>('medication_pricing').select('*').order('name'),
  ]);
  const error = procedures.error ?? medications.error;
  if (error) return { data: null, error };
  return {
    data: { procedures: procedures.data ?? [], medications: medications.data ?? [] },
    error: null,
  };
}

/** Patient search: the newest text wins, an older answer arriving late is dropped. */
export function usePatientSearch(search: string, rootClinicId: string | null) {
  const [results, setResults] = useState<InvoicePatient[]>([]);
  const searchTurn = useRef(0);
  useEffect(() => {
    const turn = ++searchTurn.current;
    if (!search.trim() || !rootClinicId) {
      setResults([]);
      return;
    }
    const timer = window.setTimeout(async () => {
      const pattern = containsPattern(search);
      const { data } = await backendClient
        .from<InvoicePatient>('patients')
        .select('*')
        .eq('clinic_id', rootClinicId)
        .or([
          { column: 'name', operator: 'ilike', value: pattern },
          { column: 'phone', operator: 'ilike', value: pattern },
        ])
        .limit(10);
      if (turn !== searchTurn.current) return;
      const seen = new Set<string>();
      setResults((data ?? []).filter((row) => !seen.has(row.id) && Boolean(seen.add(row.id))));
    }, 250);
    return () => window.clearTimeout(timer);
  }, [search, rootClinicId]);
  return [results, setResults] as const;
}

/** The chosen patient's visits, newest first; a single visit is linked by itself. */
export function usePatientAppointments(chosen: InvoicePatient | null) {
  const [appointments, setAppointments] = useState<PatientAppointment[]>([]);
  const [linkedAppointment, setLinkedAppointment] = useState<string | null>(null);
  useEffect(() => {
    if (!chosen) return;
    void backendClient
      .from<PatientAppointment>('appointments')
      .select('id, date, time')
      .eq('patient_id', chosen.id)
      .order('date', { ascending: false })
      .then(({ data }) => {
        const rows = data ?? [];
        setAppointments(rows);
        setLinkedAppointment(rows.length === 1 ? rows[0].id : null);
      });
  }, [chosen]);
  return { appointments, linkedAppointment, setLinkedAppointment };
}
