// A small stand-in for the hosted backend on 127.0.0.1: the auth endpoints,
// table reads, updates and inserts, and stored procedures answer the way the
// hosted service does, and every request is recorded so tests can pin what the
// client sends.
import { vi } from 'vitest';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface RecordedRequest {
  readonly method: string;
  readonly path: string;
  readonly query: URLSearchParams;
  readonly headers: IncomingMessage['headers'];
  readonly body: unknown;
}

export interface FakeAnswer {
  readonly status: number;
  readonly body?: unknown;
}

export type FakeHandler = (request: RecordedRequest) => FakeAnswer | undefined;

export interface FakeAccount {
  readonly id: string;
  readonly email: string | null;
  readonly password: string;
}

function base64url(value: unknown): string {
  return Buffer.from(JSON.stringify(value)).toString('base64url');
}

/** An unsigned token shaped like the service's access tokens. */
export function accessTokenFor(userId: string, tag = 'main'): string {
  const now = Math.floor(Date.now() / 1000);
  return `${base64url({ alg: 'HS256', typ: 'JWT' })}.${base64url({
    sub: userId,
    role: 'authenticated',
    aud: 'authenticated',
    exp: now + 3600,
    iat: now,
    session_id: `${tag}-${userId}`,
  })}.c2ln`;
}

export function userOf(account: FakeAccount) {
  return {
    id: account.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: account.email ?? '',
    app_metadata: { provider: 'email' },
    user_metadata: {},
    created_at: '2026-01-01T00:00:00Z',
  };
}

export function sessionOf(account: FakeAccount, tag = 'main') {
  return {
    access_token: accessTokenFor(account.id, tag),
    token_type: 'bearer',
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    refresh_token: `refresh-${tag}-${account.id}`,
    user: userOf(account),
  };
}

/** The service's error answer (its long-standing shape: error_code and msg). */
export function authError(status: number, errorCode: string | undefined, msg: string): FakeAnswer {
  return { status, body: { code: status, ...(errorCode ? { error_code: errorCode } : {}), msg } };
}

/** A PostgREST error answer: 400 with state P0001 for a raised refusal, 403 with 42501 for a privilege wall. */
export function pgError(
  status: number,
  code: string,
  message: string,
  extra: { hint?: string | null; details?: string | null } = {},
): FakeAnswer {
  return { status, body: { code, message, hint: extra.hint ?? null, details: extra.details ?? null } };
}

/** Answers a stored-procedure call from its named arguments. */
export type FakeRpc = (args: Record<string, unknown>, request: RecordedRequest) => FakeAnswer;

export interface FakeBackend {
  readonly url: string;
  readonly requests: RecordedRequest[];
  readonly tables: Record<string, readonly object[]>;
  readonly accounts: FakeAccount[];
  /** Answers a method and path (first registered wins) before the defaults; return undefined to fall through. */
  on(method: string, path: string, handler: FakeHandler): void;
  /** Answers POST /rest/v1/rpc/<name>; an unregistered procedure answers PostgREST's 404. */
  rpc(name: string, handler: FakeRpc): void;
  /** Requests to a path, optionally of one method. */
  requestsTo(path: string, method?: string): RecordedRequest[];
  close(): Promise<void>;
}

function subjectOf(token: string): string | null {
  try {
    const claims = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString()) as { sub?: unknown };
    return typeof claims.sub === 'string' ? claims.sub : null;
  } catch {
    return null;
  }
}

async function readBody(req: IncomingMessage): Promise<unknown> {
  const chunks: Buffer[] = [];
  for await (const chunk of req) chunks.push(chunk as Buffer);
  const text = Buffer.concat(chunks).toString('utf8');
  if (text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

const NOT_FILTERS = ['select', 'order', 'limit', 'or', 'offset', 'columns', 'on_conflict'];

// One PostgREST filter: eq.<value>, or in.(<a>,<b>) as the client writes a list.
function matches(row: object, column: string, filter: string): boolean {
  const value = String((row as Record<string, unknown>)[column]);
  if (filter.startsWith('eq.')) return value === filter.slice(3);
  if (filter.startsWith('in.(') && filter.endsWith(')')) {
    const wanted = filter.slice(4, -1).split(',').map((item) => item.replace(/^"|"$/g, ''));
    return wanted.includes(value);
  }
  return true;
}

/** PostgREST's equality and list filters, the only ones the data layer sends besides the keyset. */
function filterRows(rows: readonly object[], query: URLSearchParams): readonly object[] {
  let out = rows;
  for (const [column, filter] of query) {
    if (NOT_FILTERS.includes(column)) continue;
    out = out.filter((row) => matches(row, column, filter));
  }
  return out;
}

// A single-object request (`.single()`) gets the object itself, or PostgREST's 406 when not exactly one row matched.
function representation(rows: readonly object[], headers: IncomingMessage['headers']): FakeAnswer {
  if (!String(headers.accept ?? '').includes('application/vnd.pgrst.object+json')) return { status: 200, body: rows };
  if (rows.length === 1) return { status: 200, body: rows[0] };
  return pgError(406, 'PGRST116', 'JSON object requested, multiple (or no) rows returned', {
    details: `The result contains ${rows.length} rows`,
  });
}

export async function startFakeBackend(
  seed: { accounts?: FakeAccount[]; tables?: Record<string, readonly object[]> } = {},
): Promise<FakeBackend> {
  const requests: RecordedRequest[] = [];
  const handlers: { method: string; path: string; handler: FakeHandler }[] = [];
  const accounts = [...(seed.accounts ?? [])];
  const tables: Record<string, readonly object[]> = { ...(seed.tables ?? {}) };
  const procedures = new Map<string, FakeRpc>();

  function defaultAnswer(request: RecordedRequest): FakeAnswer {
    const { method, path, query, body, headers } = request;
    const fields = (body ?? {}) as Record<string, unknown>;
    const bearer = String(headers.authorization ?? '').replace(/^Bearer /, '');
    const accountOfToken = accounts.find((a) => subjectOf(bearer) === a.id);

    if (method === 'POST' && path === '/auth/v1/token' && query.get('grant_type') === 'password') {
      const account = accounts.find((a) => a.email === fields.email && a.password === fields.password);
      return account ? { status: 200, body: sessionOf(account) } : authError(400, 'invalid_credentials', 'Invalid login credentials');
    }
    if (method === 'POST' && path === '/auth/v1/logout') return { status: 204 };
    if (method === 'POST' && path === '/auth/v1/recover') return { status: 200, body: {} };
    if (method === 'POST' && path === '/auth/v1/verify') {
      const account = accounts.find((a) => a.email === fields.email) ?? accounts[0];
      if (!account) return authError(403, 'otp_expired', 'Email link is invalid or has expired');
      return { status: 200, body: sessionOf(account, 'recovery') };
    }
    if (path === '/auth/v1/user' && (method === 'GET' || method === 'PUT')) {
      return accountOfToken ? { status: 200, body: userOf(accountOfToken) } : authError(401, 'bad_jwt', 'invalid JWT');
    }
    if (method === 'POST' && path.startsWith('/rest/v1/rpc/')) {
      const name = path.slice('/rest/v1/rpc/'.length);
      const procedure = procedures.get(name);
      if (!procedure) {
        return pgError(404, 'PGRST202', `Could not find the function public.${name} in the schema cache`);
      }
      return procedure((body ?? {}) as Record<string, unknown>, request);
    }
    if (path.startsWith('/rest/v1/')) {
      const table = path.slice('/rest/v1/'.length);
      const stored = tables[table] ?? [];
      if (method === 'GET') return { status: 200, body: filterRows(stored, query) };
      if (method === 'PATCH') {
        const hit = new Set(filterRows(stored, query));
        const patch = fields;
        const updated: object[] = [];
        tables[table] = stored.map((row) => {
          if (!hit.has(row)) return row;
          const next = { ...row, ...patch };
          updated.push(next);
          return next;
        });
        return representation(updated, headers);
      }
      if (method === 'POST') {
        const inserted = (Array.isArray(body) ? body : [body]).map((row: object) => ({
          id: `00000000-0000-4000-8000-${String(stored.length + 1).padStart(12, '0')}`,
          ...row,
        }));
        tables[table] = [...stored, ...inserted];
        return representation(inserted, headers);
      }
    }
    return { status: 404, body: { message: `no route for ${method} ${path}` } };
  }

  async function handle(req: IncomingMessage, res: ServerResponse) {
    const parsed = new URL(req.url ?? '/', 'http://127.0.0.1');
    const request: RecordedRequest = {
      method: req.method ?? 'GET',
      path: parsed.pathname,
      query: parsed.searchParams,
      headers: req.headers,
      body: await readBody(req),
    };
    requests.push(request);
    let answer: FakeAnswer | undefined;
    for (const entry of handlers) {
      if (entry.method === request.method && entry.path === request.path) {
        answer = entry.handler(request);
        if (answer) break;
      }
    }
    answer ??= defaultAnswer(request);
    res.writeHead(answer.status, {
      'content-type': 'application/json',
      'access-control-allow-origin': '*',
    });
    res.end(answer.body === undefined ? '' : JSON.stringify(answer.body));
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      res.writeHead(500).end(String(error));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    tables,
    accounts,
    on(method, path, handler) {
      handlers.push({ method, path, handler });
    },
    rpc(name, handler) {
      procedures.set(name, handler);
    },
    requestsTo(path, method) {
      return requests.filter((r) => r.path === path && (method === undefined || r.method === method));
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** A storage object like the browser's, kept in memory. */
export function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

/**
 * Each test builds a fresh client under the same storage key, which the
 * client library warns about; that warning, and the library's own report of
 * a refused connection, are expected here. Call from a beforeEach (the spy
 * is restored after each test).
 */
export function quietenClientWarnings(): void {
  const expected = /Multiple GoTrueClient instances|fetch failed|NetworkError/;
  for (const method of ['warn', 'error', 'log'] as const) {
    const original = console[method].bind(console);
    vi.spyOn(console, method).mockImplementation((...args: unknown[]) => {
      if (!args.some((arg) => expected.test(String(arg)))) original(...args);
    });
  }
}
