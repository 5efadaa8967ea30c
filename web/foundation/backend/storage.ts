import { errorFromAnswer, isSuccess, send } from './http';
import { authHeaders, type RequestContext } from './requestContext';
import type { BackendResult } from './types';

export interface UploadOptions {
  contentType?: string;
  cacheControl?: string;
  /** Replace an existing file at the path (otherwise that is an error). */
  upsert?: boolean;
}

export interface StoredFile {
  name: string;
  [field: string]: unknown;
}

export interface ListOptions {
  limit?: number;
  offset?: number;
}

/** Encodes each segment of a stored path; the server still validates it. */
function encodePath(path: string): string {
  return path
    .replace(/^\/+/, '')
    .split('/')
    .map((segment) => encodeURIComponent(segment))
    .join('/');
}

/** Files of one storage bucket. */
export class BucketClient {
  constructor(
    private readonly context: RequestContext,
    private readonly bucket: string,
  ) {}

  async upload(
    path: string,
    file: Blob,
    options: UploadOptions = {},
  ): Promise<BackendResult<{ path: string }>> {
    const headers: Record<string, string> = {
      ...(await authHeaders(this.context)),
      'Content-Type': options.contentType || file.type || 'application/octet-stream',
      'x-upsert': options.upsert ? 'true' : 'false',
    };
    if (options.cacheControl) headers['cache-control'] = options.cacheControl;
    const outcome = await send(this.context.fetch, {
      method: 'POST',
      url: `${this.objectBase()}/${encodePath(path)}`,
      headers,
      body: file,
    });
    if (outcome.error) return { data: null, error: outcome.error };
    if (!isSuccess(outcome.answer)) return { data: null, error: errorFromAnswer(outcome.answer) };
    return { data: { path }, error: null };
  }

  /** The lasting public address of a stored path; no call is made. */
  getPublicUrl(path: string): { data: { publicUrl: string } } {
    return {
      data: {
        publicUrl: `${this.context.baseUrl}/storage/v1/object/public/${encodeURIComponent(this.bucket)}/${encodePath(path)}`,
      },
    };
  }

  /**
   * A stored text file read with the session's token, for buckets without a public address;
   * answered as a Blob of the stored type.
   */
  async downloadText(path: string): Promise<BackendResult<Blob>> {
    const outcome = await send(this.context.fetch, {
      method: 'GET',
      url: `${this.context.baseUrl}/storage/v1/object/authenticated/${encodeURIComponent(this.bucket)}/${encodePath(path)}`,
      headers: await authHeaders(this.context),
    });
    if (outcome.error) return { data: null, error: outcome.error };
    if (!isSuccess(outcome.answer)) return { data: null, error: errorFromAnswer(outcome.answer) };
    const type = outcome.answer.headers.get('Content-Type') ?? 'text/plain';
    return { data: new Blob([outcome.answer.text], { type }), error: null };
  }

  async remove(paths: string[]): Promise<BackendResult<unknown>> {
    const outcome = await send(this.context.fetch, {
      method: 'DELETE',
      url: this.objectBase(),
      headers: await authHeaders(this.context),
      json: { prefixes: paths },
    });
    if (outcome.error) return { data: null, error: outcome.error };
    if (!isSuccess(outcome.answer)) return { data: null, error: errorFromAnswer(outcome.answer) };
    return { data: outcome.answer.body ?? null, error: null };
  }

  async list(prefix = '', options: ListOptions = {}): Promise<BackendResult<StoredFile[]>> {
    const outcome = await send(this.context.fetch, {
      method: 'POST',
      url: `${this.context.baseUrl}/storage/v1/object/list/${encodeURIComponent(this.bucket)}`,
      headers: await authHeaders(this.context),
      json: { prefix, limit: options.limit ?? 100, offset: options.offset ?? 0 },
    });
    if (outcome.error) return { data: null, error: outcome.error };
    if (!isSuccess(outcome.answer)) return { data: null, error: errorFromAnswer(outcome.answer) };
    const files = outcome.answer.body;
    if (!Array.isArray(files)) {
      return { data: null, error: { message: 'The server answered something other than a list.' } };
    }
    return { data: files as StoredFile[], error: null };
  }

  private objectBase(): string {
    return `${this.context.baseUrl}/storage/v1/object/${encodeURIComponent(this.bucket)}`;
  }
}
