import { errorFromAnswer, isSuccess, send } from './http';
import { authHeaders, type RequestContext } from './requestContext';
import { ABORTED } from './tableQuery';
import type { BackendResult } from './types';

/** How a procedure is called: `signal` cancels it, and the call then answers `aborted`. */
export interface ProcedureOptions {
  signal?: AbortSignal;
}

/** Calls a remote procedure by name with named arguments; answers its JSON result. */
export async function callProcedure<T>(
  context: RequestContext,
  name: string,
  args: Record<string, unknown> = {},
  options: ProcedureOptions = {},
): Promise<BackendResult<T>> {
  if (!/^[a-z_][a-z0-9_]*$/.test(name)) {
    return { data: null, error: { message: `"${name}" is not a procedure name.` } };
  }
  const outcome = await send(context.fetch, {
    method: 'POST',
    url: `${context.baseUrl}/rest/v1/rpc/${name}`,
    headers: await authHeaders(context),
    json: args,
    signal: options.signal,
  });
  if (outcome.error)
    return { data: null, error: options.signal?.aborted ? ABORTED : outcome.error };
  if (!isSuccess(outcome.answer)) return { data: null, error: errorFromAnswer(outcome.answer) };
  return { data: (outcome.answer.body ?? null) as T, error: null };
}
