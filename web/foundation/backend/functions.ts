import { errorFromAnswer, isSuccess, send } from './http';
import { authHeaders, type RequestContext } from './requestContext';
import type { BackendResult } from './types';

export interface InvokeOptions {
  body?: unknown;
  headers?: Record<string, string>;
}

/**
 * Invokes a server-side function with a JSON body. A failed answer still carries the
 * function's JSON body in `data` (when it was JSON), since callers read `error` or
 * `skipped` from it.
 */
export async function invokeFunction<T>(
  context: RequestContext,
  name: string,
  options: InvokeOptions = {},
): Promise<BackendResult<T>> {
  if (!/^[a-z0-9][a-z0-9-]*$/.test(name)) {
    return { data: null, error: { message: `"${name}" is not a function name.` } };
  }
  const outcome = await send(context.fetch, {
    method: 'POST',
    url: `${context.baseUrl}/functions/v1/${name}`,
    headers: { ...(await authHeaders(context)), ...options.headers },
    json: options.body ?? {},
  });
  if (outcome.error) return { data: null, error: outcome.error };
  const { answer } = outcome;
  const body = answer.body === undefined ? null : (answer.body as T);
  if (isSuccess(answer)) return { data: body, error: null };
  return { data: body, error: errorFromAnswer(answer) };
}
