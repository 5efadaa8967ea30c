import { afterEach, describe, expect, it } from 'vitest';
import { REMEMBER_ME_KEY, rememberMeStorage, setRememberMe } from './rememberMeStorage';

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('rememberMeStorage', () => {
  it.each([
    ['absent', null, 'local'],
    ['"1"', '1', 'local'],
    ['"0"', '0', 'session'],
  ])('with the choice %s writes into %s storage only', (_name, choice, expected) => {
    if (choice !== null) localStorage.setItem(REMEMBER_ME_KEY, choice);
    rememberMeStorage.setItem('k', 'v');
    const [written, other] =
      expected === 'local' ? [localStorage, sessionStorage] : [sessionStorage, localStorage];
    expect(written.getItem('k')).toBe('v');
    expect(other.getItem('k')).toBeNull();
  });

  it.each([
    ['session storage, chosen store local', '1', null, 'in-session', 'in-session'],
    ['local storage, chosen store session', '0', 'in-local', null, 'in-local'],
    ['both, chosen store session', '0', 'in-local', 'in-session', 'in-session'],
    ['both, chosen store local', '1', 'in-local', 'in-session', 'in-local'],
    ['neither', '1', null, null, null],
  ])('finds a value kept in %s', (_name, choice, local, session, expected) => {
    localStorage.setItem(REMEMBER_ME_KEY, choice);
    if (local) localStorage.setItem('k', local);
    if (session) sessionStorage.setItem('k', session);
    expect(rememberMeStorage.getItem('k')).toBe(expected);
  });

  it('removes a key from both stores', () => {
    localStorage.setItem('k', 'a');
    sessionStorage.setItem('k', 'b');
    rememberMeStorage.removeItem('k');
    expect(localStorage.getItem('k')).toBeNull();
    expect(sessionStorage.getItem('k')).toBeNull();
  });

  it.each([
    [true, '1'],
    [false, '0'],
  ])('setRememberMe(%s) stores %s', (flag, stored) => {
    setRememberMe(flag);
    expect(localStorage.getItem(REMEMBER_ME_KEY)).toBe(stored);
  });
});
