import { describe, expect, it } from 'vitest';
import { readBackendSettings } from './settings';

const PAGE = 'http://127.0.0.1:8080';

describe('readBackendSettings', () => {
  it.each([
    ['an empty address', '', PAGE],
    ['a blank address', '   ', PAGE],
    ['an https address', 'https://api.clinic.example', 'https://api.clinic.example'],
    ['a trailing slash', 'https://api.clinic.example/', 'https://api.clinic.example'],
    ['a base path', 'http://10.0.0.5:9000/backend/', 'http://10.0.0.5:9000/backend'],
  ])('takes %s', (_name, address, url) => {
    expect(
      readBackendSettings({ VITE_BACKEND_URL: address, VITE_BACKEND_ANON_KEY: 'k' }, PAGE),
    ).toEqual({
      data: { url, anonKey: 'k' },
      error: null,
    });
  });

  it.each([
    ['a missing key', { VITE_BACKEND_URL: '' }, 'VITE_BACKEND_ANON_KEY'],
    ['a blank key', { VITE_BACKEND_ANON_KEY: '  ' }, 'VITE_BACKEND_ANON_KEY'],
    ['a ws address', { VITE_BACKEND_URL: 'ws://x', VITE_BACKEND_ANON_KEY: 'k' }, 'http or https'],
    [
      'a file address',
      { VITE_BACKEND_URL: 'file:///etc', VITE_BACKEND_ANON_KEY: 'k' },
      'http or https',
    ],
    [
      'no address at all',
      { VITE_BACKEND_URL: 'api.example', VITE_BACKEND_ANON_KEY: 'k' },
      'http or https',
    ],
  ])('refuses %s with a clear message', (_name, env, words) => {
    const result = readBackendSettings(env, PAGE);
    expect(result.data).toBeNull();
    expect(result.error?.message).toContain(words);
  });
});
