import type { FetchLike } from './http';

/** What every part of the client needs to talk to the backend. */
export interface RequestContext {
  /** Backend address without a trailing slash. */
  baseUrl: string;
  anonKey: string;
  fetch: FetchLike;
  /** The access token of the current sign-in (refreshed when due), or null. */
  accessToken(): Promise<string | null>;
}

/** The headers of a call: the anonymous key always, the bearer token when signed in. */
export async function authHeaders(context: RequestContext): Promise<Record<string, string>> {
  const headers: Record<string, string> = { apikey: context.anonKey };
  const token = await context.accessToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  return headers;
}
