import type { BackendResult } from './types';

export interface BackendSettings {
  /** Origin (and optional base path) of the backend, without a trailing slash. */
  url: string;
  anonKey: string;
}

export interface BackendEnv {
  VITE_BACKEND_URL?: string;
  VITE_BACKEND_ANON_KEY?: string;
}

/**
 * Reads the two build settings. An empty address means the page's own origin, because
 * veltrano-server serves this client itself; any other address must be http(s).
 */
export function readBackendSettings(
  env: BackendEnv,
  pageOrigin: string,
): BackendResult<BackendSettings> {
  const anonKey = (env.VITE_BACKEND_ANON_KEY ?? '').trim();
  if (!anonKey) {
    return fail('The backend key is missing: set VITE_BACKEND_ANON_KEY in the build settings.');
  }
  const given = (env.VITE_BACKEND_URL ?? '').trim();
  const address = given || pageOrigin;
  let parsed: URL;
  try {
    parsed = new URL(address);
  } catch {
    return fail(`The backend address "${address}" is not a valid http or https address.`);
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') {
    return fail(`The backend address "${address}" must be an http or https address.`);
  }
  const path = parsed.pathname.replace(/\/+$/, '');
  return { data: { url: `${parsed.origin}${path}`, anonKey }, error: null };
}

function fail(message: string): BackendResult<BackendSettings> {
  return { data: null, error: { message } };
}
