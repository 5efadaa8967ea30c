import { Pencil, Trash2 } from 'lucide-react';
import { formatNextVisit } from '../clinical/nextVisit';
import { ErrorBoundary } from '../foundation/ui/ErrorBoundary';
import { localDateKey } from './patientRecords';
import { clock24, shortDate } from './profileFormat';
import { firstComplaint, plannedEntries, type ProfileCasePaper } from './profileRecords';
import { BUTTON, Chip, EmptyBox, IconButton, Loading, MUTED, PRIMARY_BUTTON } from './profileUi';

export interface CasePapersTabProps {
  casePapers: readonly ProfileCasePaper[];
  loading: boolean;
  now: Date;
  onNew: (() => void) | null;
  onOpen(paper: ProfileCasePaper): void;
  onDelete: ((paper: ProfileCasePaper) => void) | null;
}

const NO_NEXT_VISIT = 'Not specified';

function CasePaperCard({
  paper,
  today,
  onOpen,
  onDelete,
}: {
  paper: ProfileCasePaper;
  today: string;
  onOpen(paper: ProfileCasePaper): void;
  onDelete: ((paper: ProfileCasePaper) => void) | null;
}) {
  const planned = plannedEntries(paper.dental_chart).length;
  const completed = paper.status === 'completed';
  const createdToday =
    paper.created_at !== null && localDateKey(new Date(paper.created_at)) === today;
  return (
    <>
      <div className="flex items-start justify-between gap-2">
        <div className="flex flex-wrap gap-1.5">
          <Chip tone="brand">Visit #{paper.visit_number}</Chip>
          {createdToday && <Chip>Today</Chip>}
          <Chip tone={completed ? 'green' : 'amber'}>
            {completed ? 'Completed' : 'In Progress'}
          </Chip>
        </div>
        <div className="flex gap-1">
          <IconButton
            label="Edit case paper"
            onClick={() => onOpen(paper)}
            className="rounded p-1.5 text-ink-muted hover:bg-gray-100 dark:hover:bg-slate-800"
          >
            <Pencil aria-hidden="true" className="h-4 w-4" />
          </IconButton>
          {onDelete && (
            <IconButton
              label="Delete case paper"
              onClick={() => onDelete(paper)}
              className="rounded p-1.5 text-red-600 hover:bg-red-50 dark:hover:bg-red-950"
            >
              <Trash2 aria-hidden="true" className="h-4 w-4" />
            </IconButton>
          )}
        </div>
      </div>
      <h3 className="mt-2 font-semibold text-ink dark:text-white">{firstComplaint(paper)}</h3>
      <p className={MUTED}>
        {shortDate(paper.created_at)} at {clock24(paper.created_at)}
      </p>
      <p className={MUTED}>{paper.doctor_name || 'Not assigned'}</p>
      <p className={MUTED}>
        {planned} treatment{planned === 1 ? '' : 's'} planned
      </p>
      {paper.next_visit && paper.next_visit !== NO_NEXT_VISIT && (
        <p className={MUTED}>Back: {formatNextVisit(paper.next_visit)}</p>
      )}
      <button type="button" className={`${BUTTON} mt-3`} onClick={() => onOpen(paper)}>
        {completed ? 'Open' : 'Continue this visit'}
      </button>
    </>
  );
}

export function CasePapersTab({
  casePapers,
  loading,
  now,
  onNew,
  onOpen,
  onDelete,
}: CasePapersTabProps) {
  const today = localDateKey(now);
  return (
    <div className="space-y-3">
      <div className="flex items-center justify-between">
        <h2 className="text-base font-semibold text-ink dark:text-white">Clinical Case Papers</h2>
        {onNew && (
          <button type="button" className={PRIMARY_BUTTON} onClick={onNew}>
            New Case Paper
          </button>
        )}
      </div>
      {loading ? (
        <Loading />
      ) : casePapers.length === 0 ? (
        <EmptyBox
          heading="No case papers found for this patient."
          text="Start a new clinical session to begin charting."
        />
      ) : (
        <ul className="grid gap-3 md:grid-cols-2">
          {casePapers.map((paper) => (
            <li
              key={paper.id}
              className="rounded-2xl border border-gray-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900"
            >
              {/* One paper that cannot be drawn leaves the others. */}
              <ErrorBoundary>
                <CasePaperCard paper={paper} today={today} onOpen={onOpen} onDelete={onDelete} />
              </ErrorBoundary>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
