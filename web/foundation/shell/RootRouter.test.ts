import { describe, expect, it } from 'vitest';
import { chooseRoute, isPatientsRoute } from './RootRouter';

describe('chooseRoute', () => {
  it.each([
    ['/book/smile-dental', { kind: 'booking', slug: 'smile-dental' }],
    ['/book/', { kind: 'booking', slug: '' }],
    ['/book/a/b', { kind: 'booking', slug: 'a' }],
    ['/consent/abc123', { kind: 'consent', token: 'abc123' }],
    ['/signup', { kind: 'signup' }],
    ['/signup/', { kind: 'app' }],
    ['/login', { kind: 'login' }],
    ['/home', { kind: 'app' }],
    ['/book', { kind: 'app' }],
  ])('%s', (path, route) => {
    expect(chooseRoute(path)).toEqual(route);
  });
});

describe('isPatientsRoute', () => {
  it.each([
    ['/consent/abc123', true],
    ['/book/smile-dental', true],
    ['/login', false],
    ['/signup', false],
    ['/patients', false],
  ])('%s', (path, patients) => {
    expect(isPatientsRoute(chooseRoute(path))).toBe(patients);
  });
});
