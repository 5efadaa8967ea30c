import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';

const AFTER_LOAD_MS = 200;
const WITHOUT_LOAD_MS = 900;
const FRAME_LIFETIME_MS = 60_000;

/**
 * Prints a whole HTML page through a hidden frame. Answers true once the page is in the frame
 * and printing is under way, false (leaving no frame) when the frame offers no document. The
 * print dialog opens once, 200 ms after the frame loads or 900 ms after the call, whichever
 * is first; the frame goes after printing or after 60 s, whichever is first.
 */
export function printHtml(html: string): boolean {
  const frame = document.createElement('iframe');
  Object.assign(frame.style, {
    position: 'fixed',
    right: '0',
    bottom: '0',
    width: '0',
    height: '0',
    border: '0',
  });
  frame.setAttribute('aria-hidden', 'true');
  document.body.appendChild(frame);
  const frameDocument = frame.contentDocument;
  if (!frameDocument) {
    frame.remove();
    return false;
  }

  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    frame.remove();
  };
  let started = false;
  const printOnce = () => {
    if (started) return;
    started = true;
    clearTimeout(fallback);
    const frameWindow = frame.contentWindow;
    if (!frameWindow) {
      remove();
      return;
    }
    frameWindow.focus();
    frameWindow.onafterprint = remove;
    frameWindow.print();
    setTimeout(remove, FRAME_LIFETIME_MS);
  };
  // Listening only after the frame is in the page skips the load of its first blank document.
  frame.addEventListener('load', () => setTimeout(printOnce, AFTER_LOAD_MS), { once: true });
  frameDocument.open();
  frameDocument.write(html);
  frameDocument.close();
  const fallback = setTimeout(printOnce, WITHOUT_LOAD_MS);
  return true;
}

/**
 * A whole print page: the title (escaped), the style sheet, the print-only block rules, and a
 * body holding only a "print-only" block with `bodyHtml`, which must itself be rendered
 * markup (such as `renderToStaticMarkup` of a paper). The style text cannot close its element.
 */
export function buildPrintDocument(title: string, css: string, bodyHtml: string): string {
  const style = (text: string) =>
    createElement('style', {
      dangerouslySetInnerHTML: { __html: text.replace(/<\/style/gi, '<\\/style') },
    });
  const page = createElement(
    'html',
    null,
    createElement(
      'head',
      null,
      createElement('meta', { charSet: 'utf-8' }),
      createElement('title', null, title),
      style(css),
      style('.print-only { display: block; } body { background: #ffffff; margin: 0; }'),
    ),
    createElement(
      'body',
      null,
      createElement('div', {
        className: 'print-only',
        dangerouslySetInnerHTML: { __html: bodyHtml },
      }),
    ),
  );
  return `<!DOCTYPE html>${renderToStaticMarkup(page)}`;
}
