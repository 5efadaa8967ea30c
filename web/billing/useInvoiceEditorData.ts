import { useCallback, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { searchPatientsByNameOrPhone } from '../foundation/backend/patientSearch';
import type { BackendResult } from '../foundation/backend/types';
import { readData, useRead, type Read } from '../foundation/backend/useRead';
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

/**
 * The clinic's GST rates and name, read afresh at each opening; the rates stay editable
 * (`update`). Until the read is back there are no rates: an invoice is never finalised at 0%
 * GST because the settings could not be read.
 */
export function useClinicGst(open: boolean): Read<GstSettings> {
  return useRead(
    () =>
      open
        ? backendClient
            .from<{
              gst_cgst_percent: number | null;
              gst_sgst_percent: number | null;
              gst_number: string | null;
              clinic_name: string | null;
            }>('clinic_settings')
            .select('gst_cgst_percent, gst_sgst_percent, gst_number, clinic_name')
            .limit(1)
            .maybeSingle()
            .then(({ data, error }) => {
              if (error) return { data: null, error };
              const applies = Boolean(data?.gst_number?.trim());
              return {
                data: {
                  applies,
                  cgst: applies ? String(data?.gst_cgst_percent ?? 9) : '0',
                  sgst: applies ? String(data?.gst_sgst_percent ?? 9) : '0',
                  clinicName: data?.clinic_name ?? '',
                },
                error: null,
              };
            })
        : null,
    [open],
  );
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

/** The treatments and medications a new line can be picked from. */
export function useInvoiceCatalogue(open: boolean, invoiceId: string | null) {
  const catalogue = useRead(
    () =>
      open && invoiceId
        ? Promise.all([
            backendClient
              .from<{ name: string; price: unknown }>('procedures')
              .select('*')
              .order('name'),
            backendClient.from<CatalogueMedication>('medication_pricing').select('*').order('name'),
          ]).then(([p, m]) => {
            const error = p.error ?? m.error;
            if (error) return { data: null, error };
            return { data: { procedures: p.data ?? [], medications: m.data ?? [] }, error: null };
          })
        : null,
    [open, invoiceId],
  );
  const data = readData(catalogue);
  return {
    catalogLoading: catalogue.status === 'loading',
    // A price list that could not be read is said in the suggestions, never as "none found".
    catalogFailed: catalogue.status === 'failed',
    retryCatalog: catalogue.retry,
    procedures: data?.procedures ?? [],
    medications: data?.medications ?? [],
  };
}

/**
 * Up to ten patients of the root clinic whose name or phone holds the text, each once; a failed
 * search is an error, never "no patients".
 */
export function searchInvoicePatients(
  rootClinicId: string,
  text: string,
): Promise<BackendResult<InvoicePatient[]>> {
  return searchPatientsByNameOrPhone<InvoicePatient>(backendClient, text, {
    columns: '*',
    rootClinicId,
    limit: 10,
  });
}

/**
 * The chosen patient's visits, newest first; a single visit is linked by itself. The visit an
 * invoice is linked to is chosen from this read, so a draft waits for it.
 */
export function usePatientAppointments(chosen: InvoicePatient | null) {
  const [linkedAppointment, setLinkedAppointment] = useState<string | null>(null);
  const appointments = useRead(
    () =>
      chosen
        ? backendClient
            .from<PatientAppointment>('appointments')
            .select('id, date, time')
            .eq('patient_id', chosen.id)
            .order('date', { ascending: false })
            .then(({ data, error }) => {
              if (error) return { data: null, error };
              const rows = data ?? [];
              setLinkedAppointment(rows.length === 1 ? rows[0].id : null);
              return { data: rows, error: null };
            })
        : null,
    [chosen?.id],
  );
  return { appointments, linkedAppointment, setLinkedAppointment };
}
