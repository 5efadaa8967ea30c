import type { RequestContext } from './requestContext';

export interface RecordedCall {
  url: string;
  init: RequestInit;
}

/** A request context whose fetch records each call and answers from a queue. */
export function recordingContext(answers: Response[] = []): {
  context: RequestContext;
  calls: RecordedCall[];
} {
  const calls: RecordedCall[] = [];
  const context: RequestContext = {
    baseUrl: 'http://backend.test',
    anonKey: 'anon-key',
    accessToken: async () => 'token-1',
    fetch: async (url, init) => {
      calls.push({ url, init });
      return answers.shift() ?? new Response('[]', { status: 200 });
    },
  };
  return { context, calls };
}

export function jsonResponse(body: unknown, status = 200, headers: Record<string, string> = {}) {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json', ...headers },
  });
}
