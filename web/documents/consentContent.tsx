import type { ReactNode } from 'react';

/**
 * Consent text as React nodes: only paragraphs and sub-headings (p and h3) survive, without
 * any attribute; every other element is replaced by its text, and all text is escaped by
 * React when rendered. The browser's own parser reads the HTML (inert: no script runs and no
 * image loads), so no raw HTML string ever reaches a page.
 */
export function consentContentNodes(html: string): ReactNode[] {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const nodes: ReactNode[] = [];
  // Elements the parser moves into the head (a leading script or style) still give their text.
  const top = [...parsed.head.childNodes, ...parsed.body.childNodes];
  top.forEach((node, index) => {
    if (node.nodeType === Node.ELEMENT_NODE) {
      const name = (node as Element).localName;
      const text = node.textContent ?? '';
      if (name === 'p') nodes.push(<p key={index}>{text}</p>);
      else if (name === 'h3') nodes.push(<h3 key={index}>{text}</h3>);
      else if (text) nodes.push(text);
    } else if (node.nodeType === Node.TEXT_NODE && node.textContent) {
      nodes.push(node.textContent);
    }
  });
  return nodes;
}
