import { Mail, MessageCircle, Phone, Star } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { backendClient } from '../foundation/backend/backendClient';
import type { BackendResult } from '../foundation/backend/types';
import { useRead, type Read } from '../foundation/backend/useRead';
import { useCurrentClinic } from '../foundation/clinic/useCurrentClinic';
import { Modal } from '../foundation/ui/Modal';
import { ReadView } from '../foundation/ui/ReadView';
import { SectionLoader, Spinner } from '../foundation/ui/Spinner';
import { useToast } from '../foundation/ui/ToastProvider';
import { formatInstantDay } from './displayDates';
import { CARD, INPUT, Pill, PRIMARY_BUTTON, SECONDARY_BUTTON } from './OperationsUi';
import {
  SUPPORT_EMAIL,
  SUPPORT_GREETING,
  SUPPORT_PHONE,
  SUPPORT_PHONE_DISPLAY,
  supportChatLink,
  supportStatusLabel,
  supportStatusTone,
  TICKET_CATEGORIES,
  TICKET_PRIORITIES,
} from './support/supportContacts';

type Section = 'manager' | 'videos' | 'tickets' | 'requests' | 'rate';
const SECTIONS: { key: Section; label: string }[] = [
  { key: 'manager', label: 'My Account Manager' },
  { key: 'videos', label: 'Video Resources' },
  { key: 'tickets', label: 'Support Tickets' },
  { key: 'requests', label: 'Feature Requests' },
  { key: 'rate', label: 'Rate Us' },
];

interface ListedRow {
  id: string;
  subject?: string;
  title?: string;
  category?: string | null;
  status: string | null;
  created_at: string;
}

const EMPTY_TICKET = { subject: '', category: 'General', priority: 'normal', description: '' };

function readLatest(
  table: 'support_tickets' | 'feature_requests',
): PromiseLike<BackendResult<ListedRow[]>> {
  return backendClient
    .from<ListedRow>(table)
    .select('*')
    .order('created_at', { ascending: false })
    .limit(20);
}

export function SupportCenterPage() {
  const { clinicId } = useCurrentClinic();
  const { showToast } = useToast();
  const [section, setSection] = useState<Section>('manager');
  const [email, setEmail] = useState('');
  const [ticket, setTicket] = useState(EMPTY_TICKET);
  const [submittingTicket, setSubmittingTicket] = useState(false);
  const [requestOpen, setRequestOpen] = useState(false);
  const [request, setRequest] = useState({ title: '', description: '' });
  const [submittingRequest, setSubmittingRequest] = useState(false);
  const [rating, setRating] = useState(0);
  const [hover, setHover] = useState(0);
  const [comment, setComment] = useState('');
  const [submittingRating, setSubmittingRating] = useState(false);
  const [thanked, setThanked] = useState(false);

  useEffect(() => {
    void backendClient.auth
      .getSession()
      .then(({ data }) => setEmail(data?.session?.user.email ?? ''));
  }, []);

  // Each list is read afresh whenever its section opens.
  const tickets = useRead(
    () => (section === 'tickets' ? readLatest('support_tickets') : null),
    [section],
  );
  const requests = useRead(
    () => (section === 'requests' ? readLatest('feature_requests') : null),
    [section],
  );

  const submittedBy = email || null;

  const submitTicket = async (event: FormEvent) => {
    event.preventDefault();
    if (!ticket.subject.trim() || !ticket.description.trim()) {
      showToast('Subject and description are required.', 'error');
      return;
    }
    setSubmittingTicket(true);
    const { error } = await backendClient.from('support_tickets').insert({
      clinic_id: clinicId,
      subject: ticket.subject.trim(),
      description: ticket.description.trim(),
      category: ticket.category,
      priority: ticket.priority,
      submitted_by: submittedBy,
    });
    setSubmittingTicket(false);
    if (error) {
      showToast(`Could not submit ticket: ${error.message}`, 'error');
      return;
    }
    showToast('Support ticket submitted.');
    setTicket(EMPTY_TICKET);
    tickets.retry();
  };

  const submitRequest = async (event: FormEvent) => {
    event.preventDefault();
    if (!request.title.trim()) {
      showToast("Please describe what you'd like to see.", 'error');
      return;
    }
    setSubmittingRequest(true);
    const { error } = await backendClient.from('feature_requests').insert({
      clinic_id: clinicId,
      title: request.title.trim(),
      description: request.description.trim() || null,
      submitted_by: submittedBy,
    });
    setSubmittingRequest(false);
    if (error) {
      showToast(`Could not submit request: ${error.message}`, 'error');
      return;
    }
    showToast('Feature request submitted — thank you!');
    setRequestOpen(false);
    requests.retry();
  };

  const submitRating = async () => {
    if (!rating) {
      showToast('Pick a star rating first.', 'error');
      return;
    }
    setSubmittingRating(true);
    const { error } = await backendClient.from('clinic_feedback').insert({
      clinic_id: clinicId,
      rating,
      comment: comment.trim() || null,
      submitted_by: submittedBy,
    });
    setSubmittingRating(false);
    if (error) showToast(`Could not submit feedback: ${error.message}`, 'error');
    else setThanked(true);
  };

  const openRequest = () => {
    setRequest({ title: '', description: '' });
    setRequestOpen(true);
  };

  const chat = (label: string) => (
    <a
      href={supportChatLink(SUPPORT_GREETING)}
      target="_blank"
      rel="noopener noreferrer"
      className={PRIMARY_BUTTON}
    >
      <MessageCircle aria-hidden="true" className="h-4 w-4" />
      {label}
    </a>
  );

  return (
    <div className="flex flex-col gap-5 lg:flex-row">
      <nav className={`${CARD} h-fit p-4 lg:w-64`} aria-label="Support Center">
        <h1 className="text-lg font-bold text-ink dark:text-white">Support Center</h1>
        <p className="mb-3 text-sm text-ink-muted">Select an option below</p>
        <ul className="flex flex-col gap-1">
          {SECTIONS.map((entry) => (
            <li key={entry.key}>
              <button
                type="button"
                aria-current={entry.key === section ? 'page' : undefined}
                onClick={() => setSection(entry.key)}
                className={`w-full rounded-lg px-3 py-2 text-left text-sm font-medium ${
                  entry.key === section
                    ? 'bg-brand-50 text-brand-800'
                    : 'text-ink hover:bg-gray-50 dark:hover:bg-slate-800'
                }`}
              >
                {entry.label}
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <div className="min-w-0 flex-1">
        {section === 'manager' && (
          <div className="flex flex-col gap-4">
            <p className="text-sm text-ink-muted">Feel free to reach out for any queries</p>
            <div className={`${CARD} p-5`}>
              <h2 className="font-semibold text-ink dark:text-white">
                No account manager assigned yet
              </h2>
              <p className="mt-1 text-sm text-ink-muted">
                Your clinic doesn&apos;t have a dedicated manager right now. The support team below
                can help with anything you need.
              </p>
              <div className="mt-4 flex flex-wrap gap-2">
                {chat('WhatsApp support')}
                <a href={`mailto:${SUPPORT_EMAIL}`} className={SECONDARY_BUTTON}>
                  <Mail aria-hidden="true" className="h-4 w-4" />
                  {SUPPORT_EMAIL}
                </a>
              </div>
            </div>
          </div>
        )}
        {section === 'videos' && (
          <div className="flex flex-col gap-4">
            <p className="text-sm text-ink-muted">Tutorials and walkthroughs for using Veltrano</p>
            <div className="grid gap-4 md:grid-cols-2">
              <div className={`${CARD} p-5`}>
                <h2 className="font-semibold text-ink dark:text-white">No tutorial videos yet</h2>
                <p className="mt-1 text-sm text-ink-muted">
                  We&apos;ll add walkthrough videos here as they&apos;re published.
                </p>
              </div>
              <div className={`${CARD} p-5`}>
                <h2 className="font-semibold text-ink dark:text-white">Direct support</h2>
                <p className="mt-1 text-sm text-ink-muted">
                  For urgent questions, reach the team directly. For tracked issues, use Support
                  Tickets.
                </p>
                <div className="mt-3 flex flex-wrap gap-2">
                  {chat('WhatsApp Support')}
                  <a href={`mailto:${SUPPORT_EMAIL}`} className={SECONDARY_BUTTON}>
                    Email Support
                  </a>
                </div>
                <p className="mt-4 text-xs font-semibold tracking-wide text-ink-muted uppercase">
                  Contact Details
                </p>
                <a
                  href={`tel:${SUPPORT_PHONE}`}
                  className="mt-1 flex items-center gap-2 text-sm text-brand-700"
                >
                  <Phone aria-hidden="true" className="h-4 w-4" />
                  {SUPPORT_PHONE_DISPLAY}
                </a>
                <p className="mt-1 text-sm text-ink">{SUPPORT_EMAIL}</p>
              </div>
            </div>
          </div>
        )}
        {section === 'tickets' && (
          <div className="flex flex-col gap-4">
            <p className="text-sm text-ink-muted">
              Send a tracked request to the Veltrano support team.
            </p>
            <form
              onSubmit={(event) => void submitTicket(event)}
              className={`${CARD} flex flex-col gap-3 p-5`}
            >
              <h2 className="font-semibold text-ink dark:text-white">Still need help?</h2>
              <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                Subject
                <input
                  value={ticket.subject}
                  onChange={(event) => setTicket({ ...ticket, subject: event.target.value })}
                  placeholder="Briefly describe the issue"
                  className={INPUT}
                />
              </label>
              <div className="grid gap-3 sm:grid-cols-2">
                <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                  Category
                  <select
                    value={ticket.category}
                    onChange={(event) => setTicket({ ...ticket, category: event.target.value })}
                    className={INPUT}
                  >
                    {TICKET_CATEGORIES.map((category) => (
                      <option key={category}>{category}</option>
                    ))}
                  </select>
                </label>
                <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                  Priority
                  <select
                    value={ticket.priority}
                    onChange={(event) => setTicket({ ...ticket, priority: event.target.value })}
                    className={INPUT}
                  >
                    {TICKET_PRIORITIES.map((priority) => (
                      <option key={priority.value} value={priority.value}>
                        {priority.label}
                      </option>
                    ))}
                  </select>
                </label>
              </div>
              <label className="flex flex-col gap-1 text-sm font-medium text-ink">
                Description
                <textarea
                  rows={4}
                  value={ticket.description}
                  onChange={(event) => setTicket({ ...ticket, description: event.target.value })}
                  placeholder="Tell us what happened, what you expected, and what you need help with."
                  className={INPUT}
                />
              </label>
              <button
                type="submit"
                disabled={submittingTicket}
                className={`${PRIMARY_BUTTON} self-start`}
              >
                {submittingTicket && <Spinner />}
                Submit support ticket
              </button>
            </form>
            <RecentList
              title="Recent tickets"
              line="Review your latest support requests."
              read={tickets}
              what="your tickets"
              emptyTitle="No tickets yet"
              emptyLine="Use the form above if you want our team to review an issue."
            />
          </div>
        )}
        {section === 'requests' && (
          <div className="flex flex-col gap-4">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <p className="text-sm text-ink-muted">
                Tell us what would make Veltrano work better for your clinic.
              </p>
              <button type="button" onClick={openRequest} className={PRIMARY_BUTTON}>
                Request a feature
              </button>
            </div>
            <div className="rounded-2xl bg-slate-900 p-6 text-white">
              <span className="rounded-full bg-white/10 px-2.5 py-0.5 text-xs font-semibold">
                A small favour
              </span>
              <p className="mt-3 text-lg font-semibold">
                We&apos;re a small team, and almost everything Veltrano does today started with a
                clinic telling us what was missing.
              </p>
              <p className="mt-2 text-sm text-slate-300">
                We build late, we ship often, and we read every word you send us. If something would
                save you time, or still frustrates you, we&apos;d rather hear it than not.
              </p>
              <button
                type="button"
                onClick={openRequest}
                className="mt-4 rounded-lg bg-white px-3 py-2 text-sm font-semibold text-slate-900"
              >
                Tell us what to build next
              </button>
            </div>
            <RecentList
              title="Your requests"
              read={requests}
              what="your requests"
              emptyTitle="No requests yet"
              emptyLine="Suggest something above and we'll track it here."
            />
          </div>
        )}
        {section === 'rate' && (
          <div className={`${CARD} p-5`}>
            {thanked ? (
              <div className="py-6 text-center">
                <p className="text-lg font-semibold text-ink dark:text-white">
                  Thanks for the feedback!
                </p>
                <p className="mt-1 text-sm text-ink-muted">
                  It helps us prioritize what to build next.
                </p>
              </div>
            ) : (
              <div className="flex flex-col gap-3">
                <p className="text-sm text-ink-muted">
                  Tell us how Veltrano is working for your clinic.
                </p>
                <div className="flex gap-1" onMouseLeave={() => setHover(0)}>
                  {[1, 2, 3, 4, 5].map((star) => (
                    <button
                      key={star}
                      type="button"
                      aria-label={`${star} star${star === 1 ? '' : 's'}`}
                      aria-pressed={rating === star}
                      onMouseEnter={() => setHover(star)}
                      onClick={() => setRating(star)}
                    >
                      <Star
                        aria-hidden="true"
                        className={`h-8 w-8 ${star <= (hover || rating) ? 'fill-amber-400 text-amber-400' : 'text-gray-300'}`}
                      />
                    </button>
                  ))}
                </div>
                <textarea
                  rows={3}
                  aria-label="Comment"
                  value={comment}
                  onChange={(event) => setComment(event.target.value)}
                  placeholder="Anything you'd like us to know? (optional)"
                  className={INPUT}
                />
                <button
                  type="button"
                  disabled={submittingRating}
                  onClick={() => void submitRating()}
                  className={`${PRIMARY_BUTTON} self-start`}
                >
                  {submittingRating && <Spinner />}
                  Submit rating
                </button>
              </div>
            )}
          </div>
        )}
      </div>
      <Modal open={requestOpen} onClose={() => setRequestOpen(false)} title="Request a feature">
        <form onSubmit={(event) => void submitRequest(event)} className="flex flex-col gap-3">
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            What would you like us to build?
            <input
              value={request.title}
              onChange={(event) => setRequest({ ...request, title: event.target.value })}
              placeholder="e.g. Recurring appointments"
              className={INPUT}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm font-medium text-ink">
            Tell us more (optional)
            <textarea
              rows={4}
              value={request.description}
              onChange={(event) => setRequest({ ...request, description: event.target.value })}
              placeholder="Describe the problem it solves and how you'd use it..."
              className={INPUT}
            />
          </label>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              onClick={() => setRequestOpen(false)}
              className={SECONDARY_BUTTON}
            >
              Cancel
            </button>
            <button type="submit" disabled={submittingRequest} className={PRIMARY_BUTTON}>
              {submittingRequest && <Spinner />}
              Submit request
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}

function RecentList({
  title,
  line,
  read,
  what,
  emptyTitle,
  emptyLine,
}: {
  title: string;
  line?: string;
  read: Read<ListedRow[]>;
  what: string;
  emptyTitle: string;
  emptyLine: string;
}) {
  return (
    <section className={`${CARD} p-5`}>
      <h2 className="font-semibold text-ink dark:text-white">{title}</h2>
      {line && <p className="text-sm text-ink-muted">{line}</p>}
      <ReadView
        read={read}
        what={what}
        loading={<SectionLoader size="panel" />}
        className="mt-3 p-4"
      >
        {(rows) =>
          rows.length === 0 ? (
            <div className="py-6 text-center">
              <p className="font-semibold text-ink dark:text-white">{emptyTitle}</p>
              <p className="mt-1 text-sm text-ink-muted">{emptyLine}</p>
            </div>
          ) : (
            <ul className="mt-3 divide-y divide-gray-100 dark:divide-slate-800">
              {rows.map((row) => (
                <li key={row.id} className="flex items-center justify-between gap-3 py-3">
                  <div className="min-w-0">
                    <p className="truncate text-sm font-medium text-ink dark:text-white">
                      {row.subject ?? row.title}
                    </p>
                    <p className="text-xs text-ink-muted">
                      {row.category ? `${row.category} · ` : ''}
                      {formatInstantDay(row.created_at)}
                    </p>
                  </div>
                  <Pill tone={supportStatusTone(row.status)}>{supportStatusLabel(row.status)}</Pill>
                </li>
              ))}
            </ul>
          )
        }
      </ReadView>
    </section>
  );
}
