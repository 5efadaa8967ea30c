import { FileText, MessageCircle } from 'lucide-react';
import { useState } from 'react';
import { useRead } from '../foundation/backend/useRead';
import { ReadView } from '../foundation/ui/ReadView';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { Modal } from '../foundation/ui/Modal';
import { PageHeader } from '../foundation/ui/PageHeader';
import { Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { formatDay, formatInstantDay } from './displayDates';
import {
  CARD,
  CELL,
  INPUT,
  Pill,
  PRIMARY_BUTTON,
  SECONDARY_BUTTON,
  TABLE_HEAD,
  Tabs,
} from './OperationsUi';
import {
  ACCENT_CLASSES,
  catalogueEntry,
  REPORT_CATALOGUE,
  REPORT_CATEGORY_STYLES,
  type ReportEntry,
} from './reports/reportCatalogue';
import { PRESETS, presetRange, type DateRange } from './reports/reportPresets';
import {
  downloadReport,
  invokeReportFunction,
  loadGeneratedReports,
  type GeneratedReport,
} from './reports/reportsData';

type Tab = 'reports' | 'generated';
const TABS = [
  { key: 'reports', label: 'Reports' },
  { key: 'generated', label: 'Generated Reports' },
] as const;
const CATEGORIES = ['Financial', 'Operational', 'Clinical'] as const;

export function ReportsPage() {
  const { clinicId } = useCurrentClinic();
  const { showToast } = useToast();
  const [tab, setTab] = useState<Tab>('reports');
  const [chosen, setChosen] = useState<ReportEntry | null>(null);
  const [range, setRange] = useState<DateRange>(() => presetRange('last30'));
  const [generating, setGenerating] = useState(false);
  const generated = useRead(loadGeneratedReports, []);
  const [sendingMonth, setSendingMonth] = useState(false);
  const [customOpen, setCustomOpen] = useState(false);
  const [customRange, setCustomRange] = useState(() => {
    const week = presetRange('last7');
    return { from: week.from, to: week.to };
  });
  const [sendingCustom, setSendingCustom] = useState(false);

  const load = generated.retry;

  const choose = (entry: ReportEntry) => {
    setChosen(entry);
    setRange(presetRange('last30'));
  };

  const generate = async () => {
    if (!chosen) return;
    setGenerating(true);
    const error = await invokeReportFunction('generate-report', {
      report_type: chosen.type,
      from: range.from,
      to: range.to,
      clinic_id: clinicId,
    });
    setGenerating(false);
    if (error) {
      showToast(`Could not generate report: ${error.message}`, 'error');
      return;
    }
    setChosen(null);
    showToast('Report generated successfully.');
    setTab('generated');
    load();
  };

  const sendMonthToDate = async () => {
    if (!clinicId) return;
    setSendingMonth(true);
    const error = await invokeReportFunction('send-custom-report', {
      clinic_id: clinicId,
      mode: 'month_to_date',
    });
    setSendingMonth(false);
    if (error) showToast(`Could not send report: ${error.message}`, 'error');
    else showToast('Month-to-date report sent over WhatsApp.');
  };

  const sendCustom = async () => {
    if (!clinicId) return;
    setSendingCustom(true);
    const error = await invokeReportFunction('send-custom-report', {
      clinic_id: clinicId,
      mode: 'custom',
      from: customRange.from,
      to: customRange.to,
    });
    setSendingCustom(false);
    if (error) {
      showToast(`Could not send report: ${error.message}`, 'error');
      return;
    }
    showToast('Report sent over WhatsApp.');
    setCustomOpen(false);
  };

  const download = async (report: GeneratedReport) => {
    const error = await downloadReport(report);
    if (error) {
      showToast(`Could not download report: ${error.message}`, 'error');
      return;
    }
    load();
  };

  return (
    <div>
      <PageHeader
        title="Reports"
        subtitle="Clinic performance and insights"
        onRefresh={load}
        refreshing={generated.status === 'loading'}
        right={
          <>
            <button
              type="button"
              title="Send this month's numbers so far, over WhatsApp"
              disabled={sendingMonth}
              onClick={() => void sendMonthToDate()}
              className={SECONDARY_BUTTON}
            >
              {sendingMonth ? (
                <Spinner />
              ) : (
                <MessageCircle aria-hidden="true" className="h-4 w-4" />
              )}
              Month-to-date via WhatsApp
            </button>
            <button
              type="button"
              title="Pick any date range and send it over WhatsApp"
              onClick={() => setCustomOpen(true)}
              className={SECONDARY_BUTTON}
            >
              <MessageCircle aria-hidden="true" className="h-4 w-4" />
              Selected dates via WhatsApp
            </button>
          </>
        }
      />
      <Tabs<Tab> tabs={TABS} current={tab} onChange={setTab} />
      {tab === 'reports' ? (
        <div className="flex flex-col gap-6">
          {CATEGORIES.map((category) => {
            const entries = REPORT_CATALOGUE.filter((entry) => entry.category === category);
            return (
              <section key={category}>
                <div className="mb-3 flex items-baseline gap-2">
                  <h2 className="text-lg font-semibold text-ink dark:text-white">{category}</h2>
                  <span className="text-sm text-ink-muted">
                    {entries.length} report{entries.length === 1 ? '' : 's'}
                  </span>
                </div>
                <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
                  {entries.map((entry) => (
                    <button
                      key={entry.type}
                      type="button"
                      onClick={() => choose(entry)}
                      className={`${CARD} flex flex-col items-start gap-2 p-4 text-left hover:border-brand-300`}
                    >
                      <div className="flex w-full items-center justify-between">
                        <span className={`rounded-lg p-2 ${ACCENT_CLASSES[entry.accent]}`}>
                          <entry.icon aria-hidden="true" className="h-5 w-5" />
                        </span>
                        <Pill tone={REPORT_CATEGORY_STYLES[entry.category]}>{entry.category}</Pill>
                      </div>
                      <p className="font-semibold text-ink dark:text-white">{entry.name}</p>
                      <p className="text-sm text-ink-muted">{entry.desc}</p>
                    </button>
                  ))}
                </div>
              </section>
            );
          })}
        </div>
      ) : (
        <div className={CARD}>
          <div className="flex items-center justify-between border-b border-gray-100 px-4 py-4 dark:border-slate-800">
            <div>
              <h2 className="font-semibold text-ink dark:text-white">Generated Reports</h2>
              <p className="text-sm text-ink-muted">All reports generated for this clinic</p>
            </div>
            {generated.status === 'data' && <Pill tone="grey">{generated.data.length} total</Pill>}
          </div>
          <ReadView read={generated} what="the generated reports" className="m-4 p-4">
            {(reports) =>
              reports.length === 0 ? (
                <p className="px-4 py-6 text-sm text-ink-muted">No reports generated yet.</p>
              ) : (
                <div className="overflow-x-auto">
                  <table className="w-full text-left text-sm">
                    <thead className={TABLE_HEAD}>
                      <tr>
                        {[
                          'Report',
                          'Category',
                          'Period',
                          'Generated On',
                          'Generated By',
                          'Downloads',
                          'Status',
                        ].map((h) => (
                          <th key={h} className="px-4 py-3 font-semibold">
                            {h}
                          </th>
                        ))}
                      </tr>
                    </thead>
                    <tbody>
                      {reports.map((report) => {
                        const entry = catalogueEntry(report.report_type);
                        const Icon = entry?.icon ?? FileText;
                        return (
                          <tr
                            key={report.id}
                            className="border-b border-gray-50 last:border-0 dark:border-slate-800"
                          >
                            <td className={CELL}>
                              <div className="flex items-center gap-2">
                                <span
                                  className={`rounded-lg p-1.5 ${ACCENT_CLASSES[entry?.accent ?? 'grey']}`}
                                >
                                  <Icon aria-hidden="true" className="h-4 w-4" />
                                </span>
                                <span className="font-medium text-ink dark:text-white">
                                  {report.report_name}
                                </span>
                              </div>
                            </td>
                            <td className={CELL}>
                              <Pill tone={REPORT_CATEGORY_STYLES[report.category] ?? 'grey'}>
                                {report.category}
                              </Pill>
                            </td>
                            <td className={`${CELL} whitespace-nowrap`}>
                              {formatDay(report.period_from)} → {formatDay(report.period_to)}
                            </td>
                            <td className={CELL}>{formatInstantDay(report.generated_at)}</td>
                            <td className={CELL}>{report.generated_by}</td>
                            <td className={CELL} data-testid="download-count">
                              {report.download_count}
                            </td>
                            <td className={CELL}>
                              <button
                                type="button"
                                onClick={() => void download(report)}
                                className={SECONDARY_BUTTON}
                              >
                                Download
                              </button>
                            </td>
                          </tr>
                        );
                      })}
                    </tbody>
                  </table>
                </div>
              )
            }
          </ReadView>
        </div>
      )}
      {chosen && (
        <Modal
          closeOnBackdrop
          open
          onClose={() => setChosen(null)}
          title={chosen.name}
          icon={<chosen.icon aria-hidden="true" className="h-5 w-5" />}
          subtitle={<Pill tone={REPORT_CATEGORY_STYLES[chosen.category]}>{chosen.category}</Pill>}
        >
          <div className="flex flex-col gap-4">
            <p className="text-sm font-medium text-ink">Date Range</p>
            <div className="grid grid-cols-2 gap-2">
              {PRESETS.map((preset) => (
                <button
                  key={preset.key}
                  type="button"
                  aria-pressed={range.preset === preset.key}
                  onClick={() => setRange(presetRange(preset.key))}
                  className={`rounded-lg border px-3 py-2 text-sm font-medium ${
                    range.preset === preset.key
                      ? 'border-brand-700 bg-brand-50 text-brand-800'
                      : 'border-gray-300 text-ink hover:bg-gray-50 dark:border-slate-700'
                  }`}
                >
                  {preset.label}
                </button>
              ))}
            </div>
            <div className="grid grid-cols-2 gap-3">
              <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                From
                <input
                  type="date"
                  value={range.from}
                  onChange={(e) => setRange({ ...range, from: e.target.value, preset: 'custom' })}
                  className={INPUT}
                />
              </label>
              <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                To
                <input
                  type="date"
                  value={range.to}
                  onChange={(e) => setRange({ ...range, to: e.target.value, preset: 'custom' })}
                  className={INPUT}
                />
              </label>
            </div>
            <p className="text-sm text-ink-muted">
              {formatDay(range.from)} → {formatDay(range.to)}
            </p>
            <button
              type="button"
              disabled={generating}
              onClick={() => void generate()}
              className={PRIMARY_BUTTON}
            >
              {generating ? 'Generating...' : 'Generate Report'}
            </button>
          </div>
        </Modal>
      )}
      <Modal
        closeOnBackdrop
        open={customOpen}
        onClose={() => setCustomOpen(false)}
        title="Send Selected-Dates Report"
        subtitle="Sent instantly over WhatsApp"
      >
        <div className="flex flex-col gap-4">
          <div className="grid grid-cols-2 gap-3">
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              From
              <input
                type="date"
                value={customRange.from}
                onChange={(e) => setCustomRange({ ...customRange, from: e.target.value })}
                className={INPUT}
              />
            </label>
            <label className="flex flex-col gap-1 text-sm font-medium text-ink">
              To
              <input
                type="date"
                value={customRange.to}
                onChange={(e) => setCustomRange({ ...customRange, to: e.target.value })}
                className={INPUT}
              />
            </label>
          </div>
          <p className="text-sm text-ink-muted">
            Sends new patients, appointments and collections for this range as a WhatsApp message —
            from your clinic&apos;s own connected number if you&apos;ve set one up, otherwise the
            shared Veltrano number.
          </p>
          <button
            type="button"
            disabled={sendingCustom}
            onClick={() => void sendCustom()}
            className={PRIMARY_BUTTON}
          >
            {sendingCustom && <Spinner />}
            {sendingCustom ? 'Sending...' : 'Send over WhatsApp'}
          </button>
        </div>
      </Modal>
    </div>
  );
}
