import { useCallback, useEffect, useRef, useState } from 'react';
import { InvoiceEditor } from '../billing/InvoiceEditor';
import { backendClient } from '../foundation/backend/backendClient';
import { useToast } from '../foundation/ui/ToastProvider';
import { hasNewCompletion, pricedItems, type TreatmentPlanItem } from './treatmentPlan';
import { invoiceUnknown, VisitInvoiceRuns } from './visitInvoiceRuns';
import { generateVisitInvoice, type VisitInvoiceOutcome } from './visitInvoiceWriter';

export const AUTO_INVOICE_DONE = 'Treatment completed — invoice generated automatically.';

export interface VisitInvoiceOptions {
  patient: { id: string; name: string; phone?: string | null };
  caseId: string | null;
  rootClinicId: string | null;
  /** The plan as it stands. */
  items: TreatmentPlanItem[];
  /** False while the workspace loads or holds no loaded record: then nothing is billed. */
  ready: boolean;
  /** Saves the case paper; answers its id, or null when the save failed. */
  saveCasePaper(): Promise<string | null>;
}

/**
 * The visit's invoice: its id (read when the visit opens), the plan watch that bills a
 * priced item as it is completed, the "Invoice" button's action and the editor it opens.
 */
export function useVisitInvoice(options: VisitInvoiceOptions) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const [invoiceId, setInvoiceId] = useState<string | null>(null);
  /** Whether the visit's invoice has been looked up: until it has, nothing is billed. */
  const [invoiceRead, setInvoiceRead] = useState<
    { status: 'loading' } | { status: 'failed'; message: string } | { status: 'known' }
  >({ status: 'known' });
  const [readTurn, setReadTurn] = useState(0);
  const [editor, setEditor] = useState<{ invoiceId: string | null } | null>(null);
  const latest = useRef(options);
  latest.current = options;

  const [runs] = useState(
    () =>
      new VisitInvoiceRuns({
        currentItems: () => pricedItems(latest.current.items),
        write: ({ items, invoiceId: id }) =>
          generateVisitInvoice(backendClient, {
            items,
            invoiceId: id,
            patientId: latest.current.patient.id,
            rootClinicId: latest.current.rootClinicId,
            saveCasePaper: () => latest.current.saveCasePaper(),
          }),
        onBusy: setBusy,
        onDone: (outcome: VisitInvoiceOutcome, silent: boolean) => {
          if (!outcome.ok) {
            if (outcome.error) showToast(outcome.error, 'error');
            return;
          }
          setInvoiceId(outcome.invoiceId);
          if (outcome.lineError) showToast(outcome.lineError, 'error');
          else if (silent) showToast(AUTO_INVOICE_DONE);
          if (!silent) setEditor({ invoiceId: outcome.invoiceId });
        },
      }),
  );

  const { caseId, items, ready } = options;

  useEffect(() => {
    if (!caseId) return;
    let active = true;
    setInvoiceRead({ status: 'loading' });
    void runs
      .readInvoiceId(async () => {
        const { data, error } = await backendClient
          .from('invoices')
          .select('id')
          .eq('case_paper_id', caseId)
          .order('created_at', { ascending: false })
          .limit(1);
        if (error || !Array.isArray(data))
          return { id: null, error: error?.message ?? 'no answer' };
        return { id: data[0]?.id ? String(data[0].id) : null, error: null };
      })
      .then(() => {
        if (!active) return;
        setInvoiceId(runs.invoiceId);
        const failure = runs.invoiceReadError;
        setInvoiceRead(
          failure === null ? { status: 'known' } : { status: 'failed', message: failure },
        );
      });
    return () => {
      active = false;
    };
  }, [caseId, runs, readTurn]);
  const retryInvoiceRead = useCallback(() => setReadTurn((turn) => turn + 1), []);

  // The first list seen after loading is only remembered; later ones bill a new completion.
  const seen = useRef<TreatmentPlanItem[] | null>(null);
  useEffect(() => {
    if (!ready) {
      seen.current = null;
      return;
    }
    const previous = seen.current;
    seen.current = items;
    if (hasNewCompletion(previous, items)) void runs.request(true);
  }, [items, ready, runs]);

  const openInvoice = useCallback(() => {
    if (!latest.current.ready) return;
    const failure = runs.invoiceReadError;
    // Without knowing the visit's invoice, an editor opened blank could raise a second one.
    if (failure !== null && runs.invoiceId === null) {
      showToast(invoiceUnknown(failure), 'error');
      return;
    }
    if (pricedItems(latest.current.items).length === 0) setEditor({ invoiceId: runs.invoiceId });
    else void runs.request(false);
  }, [runs, showToast]);

  const { patient } = options;
  const invoiceEditor = editor && (
    <InvoiceEditor
      open
      invoiceId={editor.invoiceId}
      initialPatient={{ id: patient.id, name: patient.name, phone: patient.phone ?? null }}
      casePaperId={caseId}
      onSaved={(id) => {
        if (!id) return;
        runs.adopt(id);
        setInvoiceId(id);
      }}
      onClose={() => setEditor(null)}
    />
  );

  return { busy, invoiceId, invoiceRead, retryInvoiceRead, openInvoice, invoiceEditor };
}
