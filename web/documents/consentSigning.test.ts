import { describe, expect, it } from 'vitest';
import { firstSigningLink, signingAccent, signingProblem, signingView } from './consentSigning';

describe('signing checks', () => {
  it.each([
    ['   ', null, false, 'Please enter your full name.'],
    ['Meera', null, true, 'Please sign in the box above.'],
    [
      'Meera',
      'data:image/png;base64,AAAA',
      false,
      'Please confirm you have read and understood this form.',
    ],
    ['Meera', 'data:image/png;base64,AAAA', true, null],
  ])('name %j, signature %j, confirmed %j: %j', (name, signature, confirmed, problem) =>
    expect(signingProblem(name, signature, confirmed)).toBe(problem),
  );
});

describe('the view per status', () => {
  it.each([
    ['expired', 'expired'],
    ['withdrawn', 'withdrawn'],
    ['signed', 'signed'],
    ['pending', 'form'],
    [null, 'form'],
  ])('%j shows %s', (status, view) => expect(signingView(status)).toBe(view));

  it('reads only a row as a link', () => {
    expect(firstSigningLink([])).toBeNull();
    expect(firstSigningLink(null)).toBeNull();
    expect(firstSigningLink([{ status: 'pending' }])).toEqual({ status: 'pending' });
  });
});

describe('the accent', () => {
  it.each([
    ['#0e7490', '#0e7490'],
    ['#abc', '#7c3aed'],
    ['teal', '#7c3aed'],
    [null, '#7c3aed'],
  ])('%j draws in %s', (colour, accent) =>
    expect(signingAccent({ clinic_accent_color: colour })).toBe(accent),
  );
});
