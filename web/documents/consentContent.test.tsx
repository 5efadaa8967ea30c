import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { consentContentNodes } from './consentContent';

const clean = (html: string) => renderToStaticMarkup(<>{consentContentNodes(html)}</>);

describe('consent content', () => {
  it.each([
    ['a script', '<p>Before</p><script>alert(1)</script>', '<p>Before</p>alert(1)'],
    ['a leading script', '<script>steal()</script><p>A</p>', 'steal()<p>A</p>'],
    ['an event attribute', '<p onclick="x()">Tap</p><img src=x onerror="alert(1)">', '<p>Tap</p>'],
    ['a link', '<p>See <a href="javascript:alert(1)">here</a></p>', '<p>See here</p>'],
    ['nested markup in a paragraph', '<p><b>Bold</b> and <i>it</i></p>', '<p>Bold and it</p>'],
    ['a styled sub-heading', '<h3 style="color:red" class="x">Risks</h3>', '<h3>Risks</h3>'],
    [
      'entities',
      '<p>Fees &amp; &lt;charges&gt; &quot;paid&quot;</p>',
      '<p>Fees &amp; &lt;charges&gt; &quot;paid&quot;</p>',
    ],
    ['a bare less-than sign', '<p>1 < 2</p>', '<p>1 &lt; 2</p>'],
    ['other elements', '<div>Plain <span>words</span></div><h1>Big</h1>', 'Plain wordsBig'],
    ['plain text', 'Just text', 'Just text'],
  ])('keeps only p and h3 with %s', (_name, html, expected) => {
    expect(clean(html).replace(/<!-- -->/g, '')).toBe(expected);
  });
});
