import { useCallback, useEffect, useMemo, useState } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import { readData, useRead } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { buildCsv, downloadTextFile } from '../foundation/csv/csvText';
import { usePermissions } from '../foundation/permissions/usePermissions';
import { useConfirm } from '../foundation/ui/ConfirmProvider';
import { PageHeader } from '../foundation/ui/PageHeader';
import { ReadView } from '../foundation/ui/ReadView';
import { useToast } from '../foundation/ui/ToastProvider';
import {
  htmlToPlainText,
  linkDocumentName,
  linkSignerName,
  signedFormsCsvRows,
  type ConsentLink,
} from './consentLinks';
import { ConsentTemplateSheet } from './ConsentTemplateSheet';
import { LinksTable, type LinkColumn } from './LinksTable';
import { paperDateOf, paperDateTimeOf } from './paperDates';
import {
  deleteConsentTemplate,
  loadConsentLinks,
  loadPaperwork,
  readClinicName,
  type ConsentTemplate,
} from './paperworkData';
import { POPUPS_BLOCKED, printConsentLink, templateConsentDoc } from './paperworkPrint';
import { printConsentForm } from './printDocuments';
import { ReadyMadeFormsDialog } from './ReadyMadeFormsDialog';
import { SendConsentSheet } from './SendConsentSheet';

type Tab = 'Consent Forms' | 'Signed' | 'Sent Links';
const TABS: readonly Tab[] = ['Consent Forms', 'Signed', 'Sent Links'];
type StatusFilter = 'all' | 'active' | 'inactive';

const BUTTON =
  'rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm font-medium text-gray-700 hover:bg-gray-50 dark:bg-slate-800';
const PRIMARY =
  'rounded-lg bg-brand-600 px-3 py-2 text-sm font-semibold text-white hover:bg-brand-700';
const ACTION = 'text-sm font-medium text-brand-600 hover:underline dark:text-brand-200';
const TABLE = 'w-full text-left text-sm';
const TH = 'px-3 py-2 text-xs font-semibold tracking-wide text-gray-500 uppercase';
const TD = 'px-3 py-2 align-top text-gray-800';
const CARD = 'overflow-x-auto rounded-xl border border-gray-200 bg-white dark:bg-slate-900';

function openLink(link: ConsentLink) {
  window.open(`/consent/${link.token}`, '_blank', 'noopener');
}

function LinkStatus({ status }: { status: string }) {
  if (status === 'signed')
    return <span className="font-medium text-green-700 dark:text-green-400">Signed</span>;
  if (status === 'expired') return <span className="font-medium text-gray-500">Expired</span>;
  if (status === 'withdrawn') return <span className="font-medium text-gray-500">Withdrawn</span>;
  return <span className="font-medium text-amber-700 dark:text-amber-400">Sent</span>;
}

/** The clinic's consent paperwork: templates, the links sent to patients, the signed forms. */
export function PaperworkPage() {
  const { clinicId, rootClinicId, loading: clinicLoading } = useCurrentClinic();
  const { showToast } = useToast();
  const confirm = useConfirm();
  const { can } = usePermissions();
  const mayAdd = can('consent_forms', 'write');
  const mayEdit = can('consent_forms', 'edit');
  const mayDelete = can('consent_forms', 'delete');
  // The patient profile also sends links, so its writers may send them from here.
  const maySend = mayAdd || can('patients', 'write');
  const [tab, setTab] = useState<Tab>('Consent Forms');
  const [clinicName, setClinicName] = useState('');
  const [search, setSearch] = useState('');
  const [statusFilter, setStatusFilter] = useState<StatusFilter>('all');
  const [editing, setEditing] = useState<ConsentTemplate | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [readyMadeOpen, setReadyMadeOpen] = useState(false);
  const [sending, setSending] = useState<ConsentTemplate | null>(null);

  const paperwork = useRead(
    () => (clinicLoading ? null : loadPaperwork(clinicId)),
    [clinicLoading, clinicId],
  );
  const { retry: load, update } = paperwork;
  const templates = readData(paperwork)?.templates;
  const links = readData(paperwork)?.links;

  // A form signed on the patient's phone reaches the lists when a link tab opens and as the
  // links change (the signing is told on the change channel), without a reload of the page.
  const reloadLinks = useCallback(async () => {
    // A failed read keeps the list on show.
    const { data } = await loadConsentLinks(clinicId);
    if (data) update((shown) => ({ ...shown, links: data }));
  }, [clinicId, update]);
  useEffect(() => {
    if (!clinicLoading && tab !== 'Consent Forms') void reloadLinks();
  }, [clinicLoading, tab, reloadLinks]);
  useEffect(() => {
    if (clinicLoading || !clinicId) return;
    const channel = backendClient
      .channel(`paperwork:consent_links:${clinicId}`)
      .on(
        {
          event: '*',
          schema: 'public',
          table: 'consent_links',
          filter: `clinic_id=eq.${clinicId}`,
        },
        () => void reloadLinks(),
      )
      .subscribe();
    return () => backendClient.removeChannel(channel);
  }, [clinicLoading, clinicId, reloadLinks]);

  useEffect(() => {
    void readClinicName().then(setClinicName);
  }, []);

  const pending = useMemo(() => (links ?? []).filter((link) => link.status === 'pending'), [links]);
  const signed = useMemo(() => (links ?? []).filter((link) => link.status === 'signed'), [links]);
  const shownTemplates = useMemo(() => {
    const text = search.trim().toLowerCase();
    return (templates ?? []).filter(
      (template) =>
        (!text || template.name.toLowerCase().includes(text)) &&
        (statusFilter === 'all' || (statusFilter === 'active') === template.is_active),
    );
  }, [templates, search, statusFilter]);

  const printTemplate = async (template: ConsentTemplate) => {
    if (!(await printConsentForm(templateConsentDoc(template)))) {
      showToast(POPUPS_BLOCKED, 'error');
    }
  };

  const printLink = async (link: ConsentLink) => {
    const problem = await printConsentLink(link);
    if (problem) showToast(problem, 'error');
  };

  // A link prints once it is signed: the form as signed, with the signature.
  const actionsColumn: LinkColumn = {
    title: 'Actions',
    cell: (link) => (
      <div className="flex gap-3">
        <button type="button" className={ACTION} onClick={() => openLink(link)}>
          View
        </button>
        {link.status === 'signed' ? (
          <button type="button" className={ACTION} onClick={() => void printLink(link)}>
            Download
          </button>
        ) : null}
      </div>
    ),
  };

  const remove = async (template: ConsentTemplate) => {
    if (!(await confirm(`Delete "${template.name}"? This can't be undone.`))) return;
    const error = await deleteConsentTemplate(template.id);
    if (error) showToast(`Could not delete: ${error.message}`, 'error');
    else load();
  };

  const exportSigned = () => {
    downloadTextFile(
      'signed-forms.csv',
      buildCsv(signedFormsCsvRows(signed)),
      'text/csv;charset=utf-8;',
    );
  };

  const openEditor = (template: ConsentTemplate | null) => {
    setEditing(template);
    setSheetOpen(true);
  };

  const headerButtons =
    tab === 'Consent Forms' ? (
      // Ready-made forms offers only the forms not yet added, so it waits for the templates.
      mayAdd &&
      templates && (
        <>
          <button type="button" className={BUTTON} onClick={() => setReadyMadeOpen(true)}>
            Ready-made forms
          </button>
          <button type="button" className={PRIMARY} onClick={() => openEditor(null)}>
            Add New Template
          </button>
        </>
      )
    ) : tab === 'Sent Links' ? (
      <button type="button" className={BUTTON} onClick={() => load()}>
        Refresh
      </button>
    ) : signed.length > 0 ? (
      <button type="button" className={BUTTON} onClick={exportSigned}>
        Export
      </button>
    ) : null;

  return (
    <div>
      <PageHeader
        title="Paperwork"
        subtitle="Consent forms and patient e-signatures"
        right={headerButtons}
      />
      <div role="tablist" className="mb-4 flex gap-1 border-b border-gray-200">
        {TABS.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={tab === name}
            onClick={() => setTab(name)}
            className={`-mb-px border-b-2 px-4 py-2 text-sm font-medium ${
              tab === name
                ? 'border-brand-600 text-brand-700 dark:text-brand-200'
                : 'border-transparent text-gray-500 hover:text-gray-700'
            }`}
          >
            {name}
          </button>
        ))}
      </div>

      <ReadView read={paperwork} what="the consent forms" className="py-10 text-center">
        {({ templates, links }) =>
          tab === 'Consent Forms' ? (
            <div className="grid gap-4 lg:grid-cols-[1fr_18rem]">
              <div className="space-y-3">
                <div className="flex flex-wrap gap-2">
                  <input
                    type="search"
                    value={search}
                    onChange={(event) => setSearch(event.target.value)}
                    placeholder="Search templates..."
                    aria-label="Search templates..."
                    className="min-w-0 flex-1 rounded-lg border border-gray-300 px-3 py-2 text-sm dark:bg-slate-800"
                  />
                  <select
                    value={statusFilter}
                    onChange={(event) => setStatusFilter(event.target.value as StatusFilter)}
                    aria-label="Status"
                    className="rounded-lg border border-gray-300 px-3 py-2 text-sm dark:bg-slate-800"
                  >
                    <option value="all">Status: All</option>
                    <option value="active">Active</option>
                    <option value="inactive">Inactive</option>
                  </select>
                </div>
                {templates.length === 0 ? (
                  <p className="py-10 text-center text-sm text-gray-500">
                    No templates yet — try "Ready-made forms" to get started.
                  </p>
                ) : shownTemplates.length === 0 ? (
                  <p className="py-10 text-center text-sm text-gray-500">
                    No templates match your search.
                  </p>
                ) : (
                  <div className={CARD}>
                    <table className={TABLE}>
                      <thead className="border-b border-gray-100">
                        <tr>
                          <th className={TH}>Template Name</th>
                          <th className={TH}>Content Preview</th>
                          <th className={TH}>Status</th>
                          <th className={TH}>Actions</th>
                        </tr>
                      </thead>
                      <tbody className="divide-y divide-gray-100">
                        {shownTemplates.map((template) => (
                          <tr key={template.id}>
                            <td className={TD}>
                              <p className="font-medium">{template.name}</p>
                              <p className="text-xs text-gray-500">Consent Form</p>
                            </td>
                            <td className={`${TD} max-w-xs`}>
                              <p className="line-clamp-2 text-xs text-gray-500">
                                {htmlToPlainText(template.content)}
                              </p>
                            </td>
                            <td className={TD}>
                              {template.is_active ? (
                                <span className="text-green-700 dark:text-green-400">Active</span>
                              ) : (
                                <span className="text-gray-500">Inactive</span>
                              )}
                            </td>
                            <td className={TD}>
                              <div className="flex flex-wrap gap-3">
                                <button
                                  type="button"
                                  className={ACTION}
                                  onClick={() => void printTemplate(template)}
                                >
                                  Preview
                                </button>
                                <button
                                  type="button"
                                  className={ACTION}
                                  onClick={() => void printTemplate(template)}
                                >
                                  Download
                                </button>
                                {maySend && (
                                  <button
                                    type="button"
                                    className={ACTION}
                                    onClick={() => setSending(template)}
                                  >
                                    Send Link
                                  </button>
                                )}
                                {mayEdit && (
                                  <button
                                    type="button"
                                    className={ACTION}
                                    onClick={() => openEditor(template)}
                                  >
                                    Edit
                                  </button>
                                )}
                                {mayDelete && (
                                  <button
                                    type="button"
                                    className="text-sm font-medium text-red-600 hover:underline dark:text-red-400"
                                    onClick={() => void remove(template)}
                                  >
                                    Delete
                                  </button>
                                )}
                              </div>
                            </td>
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  </div>
                )}
              </div>
              <aside className="h-fit rounded-xl border border-gray-200 bg-white p-4 dark:bg-slate-900">
                <h2 className="font-semibold text-gray-900">Active Links</h2>
                <p className="mb-3 text-xs text-gray-500">Consent tracking</p>
                {pending.length === 0 ? (
                  <p className="text-sm text-gray-500">No active links</p>
                ) : (
                  <ul className="space-y-2">
                    {pending.slice(0, 8).map((link) => (
                      <li
                        key={link.id}
                        className="rounded-lg bg-gray-50 p-2 text-sm dark:bg-slate-800"
                      >
                        <p className="font-medium text-gray-900">
                          {linkDocumentName(link) || 'Consent form'}
                        </p>
                        <p className="text-xs text-gray-500">
                          {link.patients?.name || 'No patient on file'}
                        </p>
                        <p className="text-xs text-amber-700 dark:text-amber-400">
                          Awaiting signature
                        </p>
                      </li>
                    ))}
                  </ul>
                )}
              </aside>
            </div>
          ) : tab === 'Signed' ? (
            signed.length === 0 ? (
              <p className="py-10 text-center text-sm text-gray-500">
                No signed consent forms yet.
              </p>
            ) : (
              <LinksTable
                links={signed}
                columns={[
                  { title: 'Patient', cell: (link) => linkSignerName(link) || '—' },
                  { title: 'Document', cell: (link) => linkDocumentName(link) || '—' },
                  { title: 'Signed', cell: (link) => paperDateTimeOf(link.signed_at) || '—' },
                  actionsColumn,
                ]}
              />
            )
          ) : links.length === 0 ? (
            <p className="py-10 text-center text-sm text-gray-500">No links sent yet.</p>
          ) : (
            <LinksTable
              links={links}
              columns={[
                { title: 'Document', cell: (link) => linkDocumentName(link) || '—' },
                { title: 'Patient', cell: (link) => link.patients?.name || 'No patient on file' },
                { title: 'Sent', cell: (link) => paperDateOf(link.created_at) },
                { title: 'Status', cell: (link) => <LinkStatus status={link.status} /> },
                actionsColumn,
              ]}
            />
          )
        }
      </ReadView>

      <ConsentTemplateSheet
        open={sheetOpen}
        template={editing}
        clinicId={clinicId}
        onClose={() => setSheetOpen(false)}
        onSaved={() => {
          setSheetOpen(false);
          load();
        }}
      />
      <ReadyMadeFormsDialog
        open={readyMadeOpen && templates !== undefined}
        templates={templates ?? []}
        clinicId={clinicId}
        onClose={() => setReadyMadeOpen(false)}
        onAdded={() => load()}
      />
      {sending ? (
        <SendConsentSheet
          template={sending}
          clinicId={clinicId}
          rootClinicId={rootClinicId}
          clinicName={clinicName}
          onClose={() => setSending(null)}
          onLinkCreated={() => load()}
        />
      ) : null}
    </div>
  );
}
