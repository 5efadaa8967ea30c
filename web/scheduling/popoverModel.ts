// The appointment popover's placement and the patient summary it shows. No React, no I/O.

import type { Appointment } from './calendarModel';

export const POPOVER_WIDTH = 304;
const POPOVER_HEIGHT = 480;
const EDGE = 12;
const GAP = 8;

export interface Anchor {
  left: number;
  top: number;
  width: number;
  bottom: number;
}

/** A card centred under the clicked element, kept inside the window. */
export function placePopover(
  anchor: Anchor,
  viewport: { width: number; height: number },
): { left: number; top: number } {
  let left = anchor.left + anchor.width / 2 - POPOVER_WIDTH / 2;
  left = Math.min(left, viewport.width - POPOVER_WIDTH - EDGE);
  left = Math.max(left, EDGE);
  let top = anchor.bottom + GAP;
  if (top + POPOVER_HEIGHT > viewport.height - EDGE) {
    top = Math.max(top - (POPOVER_HEIGHT + 24), EDGE);
  }
  return { left, top };
}

/** The card's height limit at `top`: down to the window's edge, less the margin. */
export function popoverMaxHeight(top: number, viewportHeight: number): number {
  return Math.max(viewportHeight - top - EDGE, 160);
}

export type PatientRow = Record<string, unknown> & { id: string };

export interface InvoiceRow {
  id: string;
  status?: string | null;
  total_amount?: unknown;
}

export type MoneyRow = Record<string, unknown> & { invoice_id?: string };

export interface PatientHistory {
  visitCount: number;
  lastVisit: Appointment | null;
  amountDue: number | null;
  patientNumber: string;
  city: string | null;
  age: string;
  gender: string;
}

function numberOr0(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) && value !== null && value !== '' ? n : 0;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

export function patientNumber(patient: PatientRow | null, patientId: string | null): string {
  for (const key of ['patient_number', 'patient_code', 'patient_id_display', 'code']) {
    const value = text(patient?.[key]);
    if (value) return value;
  }
  const id = patient?.id ?? patientId;
  return id ? `#${id.slice(0, 8).toUpperCase()}` : '—';
}

export function patientCity(patient: PatientRow | null): string | null {
  const city = text(patient?.city);
  if (city) return city;
  const parts = text(patient?.address)
    .split(',')
    .map((p) => p.trim())
    .filter(Boolean);
  return parts.length ? parts[parts.length - 1] : null;
}

/** What the patient still owes over every issued invoice; null without invoices. */
export function amountDue(
  invoices: readonly InvoiceRow[],
  discounts: readonly MoneyRow[],
  payments: readonly MoneyRow[],
): number | null {
  if (invoices.length === 0) return null;
  let due = 0;
  for (const invoice of invoices) {
    if (invoice.status === 'draft') continue;
    const total = numberOr0(invoice.total_amount);
    let discounted = 0;
    for (const d of discounts) {
      if (d.invoice_id !== invoice.id) continue;
      const worth = numberOr0(d.amount ?? d.discount_amount ?? d.discount_value);
      discounted += d.discount_type === 'percent' ? (total * worth) / 100 : worth;
    }
    const net = Math.max(total - discounted, 0);
    const paid = payments
      .filter((p) => p.invoice_id === invoice.id)
      .reduce((sum, p) => sum + numberOr0(p.amount), 0);
    due += Math.max(net - paid, 0);
  }
  return due;
}

export function summarizeHistory(
  appointment: Appointment,
  patient: PatientRow | null,
  visits: readonly Appointment[],
  invoices: readonly InvoiceRow[],
  discounts: readonly MoneyRow[],
  payments: readonly MoneyRow[],
): PatientHistory {
  const age = patient?.age;
  return {
    visitCount: visits.length,
    lastVisit: visits.find((v) => v.id !== appointment.id) ?? null,
    amountDue: amountDue(invoices, discounts, payments),
    patientNumber: patientNumber(patient, appointment.patient_id),
    city: patientCity(patient),
    age: age === null || age === undefined || age === 0 ? '' : String(age),
    gender: text(patient?.gender),
  };
}

export function formatRupeesWhole(amount: number): string {
  return new Intl.NumberFormat('en-IN', {
    style: 'currency',
    currency: 'INR',
    maximumFractionDigits: 0,
    minimumFractionDigits: 0,
  }).format(amount);
}

export function formatShortDate(key: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key);
  if (!match) return key;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])).toLocaleDateString(
    'en-GB',
    { day: '2-digit', month: 'short', year: 'numeric' },
  );
}
