import type { BackendError } from './types';

export interface HttpRequest {
  method: 'GET' | 'HEAD' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';
  url: string;
  headers?: Record<string, string>;
  /** A JSON value (serialised here) or a raw body (a file). */
  json?: unknown;
  body?: BodyInit;
  /** Cancels the request: its connection is closed, so the server stops the read. */
  signal?: AbortSignal;
}

export interface HttpAnswer {
  status: number;
  headers: Headers;
  /** The parsed JSON body; undefined when the body was empty or not JSON. */
  body: unknown;
  /** The body as text, kept for error messages when it was not JSON. */
  text: string;
}

export type HttpOutcome =
  { answer: HttpAnswer; error: null } | { answer: null; error: BackendError };

export type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

/** Sends one request; a network failure comes back as an error value, never a throw. */
export async function send(fetchImpl: FetchLike, request: HttpRequest): Promise<HttpOutcome> {
  const headers: Record<string, string> = { ...request.headers };
  let body: BodyInit | undefined = request.body;
  if (request.json !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(request.json);
  }
  let response: Response;
  try {
    response = await fetchImpl(request.url, {
      method: request.method,
      headers,
      body,
      signal: request.signal,
    });
  } catch (cause) {
    const reason = cause instanceof Error ? cause.message : String(cause);
    return { answer: null, error: { message: `Could not reach the server: ${reason}` } };
  }
  let text = '';
  if (request.method !== 'HEAD') {
    try {
      text = await response.text();
    } catch (cause) {
      const reason = cause instanceof Error ? cause.message : String(cause);
      return { answer: null, error: { message: `The answer was cut off: ${reason}` } };
    }
  }
  return {
    answer: { status: response.status, headers: response.headers, body: parseJson(text), text },
    error: null,
  };
}

function parseJson(text: string): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function isSuccess(answer: HttpAnswer): boolean {
  return answer.status >= 200 && answer.status < 300;
}

/** Turns a failed answer into the protocol's error object. */
export function errorFromAnswer(answer: HttpAnswer): BackendError {
  const body = answer.body;
  if (body && typeof body === 'object' && !Array.isArray(body)) {
    const fields = body as Record<string, unknown>;
    const message =
      stringField(fields.message) ??
      stringField(fields.error_description) ??
      stringField(fields.msg) ??
      stringField(fields.error);
    if (message) {
      return {
        message,
        code: stringField(fields.code),
        details: fields.details,
        hint: fields.hint,
        status: answer.status,
      };
    }
  }
  const text = answer.text.trim();
  return {
    message: text && text.length <= 200 ? text : `The server answered status ${answer.status}.`,
    status: answer.status,
  };
}

function stringField(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}
