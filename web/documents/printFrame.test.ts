import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildPrintDocument, printHtml } from './printFrame';

const frames = () => document.querySelectorAll('iframe');

/** Prints and hands back the frame with its window's print and focus watched. */
function startPrint() {
  const printed = vi.fn();
  const appended = vi.spyOn(document.body, 'appendChild');
  const answer = printHtml('<!DOCTYPE html><html><body><p>Hello</p></body></html>');
  const frame = appended.mock.results[0].value as HTMLIFrameElement;
  vi.spyOn(frame.contentWindow!, 'print').mockImplementation(printed);
  vi.spyOn(frame.contentWindow!, 'focus').mockImplementation(() => {});
  return { answer, frame, printed };
}

describe('printHtml', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('writes the page into a hidden zero-size frame', () => {
    const { answer, frame } = startPrint();
    expect(answer).toBe(true);
    expect(frame.getAttribute('aria-hidden')).toBe('true');
    expect(frame.style.width).toBe('0px');
    expect(frame.style.position).toBe('fixed');
    expect(frame.contentDocument!.body.textContent).toBe('Hello');
  });

  it('prints 200 ms after the load, and not again at 900 ms', () => {
    const { frame, printed } = startPrint();
    vi.advanceTimersByTime(100);
    frame.dispatchEvent(new Event('load'));
    vi.advanceTimersByTime(199);
    expect(printed).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(printed).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(printed).toHaveBeenCalledTimes(1);
  });

  it('prints at 900 ms when the frame never loads', () => {
    const { printed } = startPrint();
    vi.advanceTimersByTime(899);
    expect(printed).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(printed).toHaveBeenCalledTimes(1);
  });

  it('removes the frame once, after printing or after a minute', () => {
    const { frame } = startPrint();
    const removed = vi.spyOn(frame, 'remove');
    vi.advanceTimersByTime(900);
    expect(frames()).toHaveLength(1);
    frame.contentWindow!.onafterprint!(new Event('afterprint'));
    expect(frames()).toHaveLength(0);
    vi.advanceTimersByTime(60_000);
    expect(removed).toHaveBeenCalledTimes(1);

    startPrint();
    vi.advanceTimersByTime(900 + 59_999);
    expect(frames()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(frames()).toHaveLength(0);
  });

  it('answers false and leaves no frame without a frame document', () => {
    vi.spyOn(HTMLIFrameElement.prototype, 'contentDocument', 'get').mockReturnValue(null);
    expect(printHtml('<p>x</p>')).toBe(false);
    expect(frames()).toHaveLength(0);
  });
});

describe('buildPrintDocument', () => {
  it('escapes the title and holds the body in one print-only block', () => {
    const page = buildPrintDocument(
      '</title><script>x()</script>',
      '.a > .b { color: red; }',
      '<p>Body</p>',
    );
    expect(page.startsWith('<!DOCTYPE html>')).toBe(true);
    const parsed = new DOMParser().parseFromString(page, 'text/html');
    expect(parsed.title).toBe('</title><script>x()</script>');
    expect(parsed.querySelectorAll('script')).toHaveLength(0);
    expect(parsed.querySelectorAll('style')[0].textContent).toBe('.a > .b { color: red; }');
    expect(parsed.body.children).toHaveLength(1);
    expect(parsed.body.firstElementChild!.className).toBe('print-only');
    expect(parsed.body.firstElementChild!.innerHTML).toBe('<p>Body</p>');
  });
});
