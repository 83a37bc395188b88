// A stand-in for the hosted backend that a live build talks to in the
// browser tests: the auth endpoints and table reads answer as the hosted
// service does, cross-origin like the real one, and every request is kept.
//   GET  /__requests   the recorded requests, oldest first
//   POST /__reset      forget them and the session windows inserted
// Run as a program (`node e2e/fake-backend.mjs PORT`) it listens on that
// port until stopped and prints its address once it does.
import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';
import { pathToFileURL } from 'node:url';

export const FAKE_ACCOUNTS = [
  { id: '7d1f0c6e-0000-4000-8000-000000000001', email: 'owner@studio.test', password: 'owner-password', role: 'owner', active: true, display_name: 'Studio Owner' },
  { id: '7d1f0c6e-0000-4000-8000-000000000002', email: 'partner@studio.test', password: 'partner-password', role: 'partner', active: true, display_name: 'Referring Partner' },
  { id: '7d1f0c6e-0000-4000-8000-000000000003', email: 'dormant@studio.test', password: 'dormant-password', role: 'dev', active: false, display_name: 'Dormant Dev' },
];

// One project at QA review with a blocked QA run, for the live build's stage move.
export const FAKE_PROJECT = {
  id: '7d1f0c6e-0000-4000-8000-0000000000a1',
  slug: 'harbour-kiosk',
  name: 'Harbour kiosk',
  client_name: 'Harbour Ferries',
  repo_url: null,
  stage: 5,
  status: 'active',
  build_tier: null,
  deadline: null,
  cm_id: null,
  dev_id: null,
  plan_approved_at: null,
  plan_approved_by: null,
  plan_url: null,
  permission_asks_surfaced_at: null,
  v1_verified_at: null,
  v1_verified_by: null,
  v1_verified_note: null,
  launched_at: null,
  launched_by: null,
  created_by: null,
  created_at: '2026-08-01T09:00:00Z',
  updated_at: '2026-08-01T09:00:00Z',
};

const FAKE_QA_REPORT = {
  id: '7d1f0c6e-0000-4000-8000-0000000000b1',
  project_id: FAKE_PROJECT.id,
  run_number: 3,
  verdict: 'BLOCKED',
  blockers_open: 2,
  internal_test_id: null,
  created_at: '2026-08-20T09:00:00Z',
};

const FAKE_TABLES = { projects: [FAKE_PROJECT], qa_reports: [FAKE_QA_REPORT] };

// The short sentence the gate's own table carries: the page composes the specific one from what it read.
const ADVANCE_REFUSAL = { code: 'P0001', message: 'GATE_QA_BLOCKED: The latest QA run still has open blockers.', hint: null, details: null };

/** Rows of a fake table that pass every "eq." filter of the query. */
function filtered(rows, params) {
  return rows.filter((row) =>
    [...params.entries()].every(([key, value]) => !value.startsWith('eq.') || !(key in row) || String(row[key]) === value.slice(3)),
  );
}

const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');

function tokenFor(account) {
  const now = Math.floor(Date.now() / 1000);
  return `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64({ sub: account.id, role: 'authenticated', aud: 'authenticated', iat: now, exp: now + 3600 })}.c2ln`;
}

function userOf(account) {
  return { id: account.id, aud: 'authenticated', role: 'authenticated', email: account.email, app_metadata: {}, user_metadata: {}, created_at: '2026-01-01T00:00:00Z' };
}

function profileOf(account) {
  const { id, email, role, active, display_name } = account;
  return { id, email, role, active, display_name, created_at: '2026-01-01T00:00:00Z', updated_at: '2026-01-01T00:00:00Z' };
}

function accountOfBearer(header) {
  try {
    const claims = JSON.parse(Buffer.from(String(header ?? '').replace(/^Bearer /, '').split('.')[1] ?? '', 'base64url').toString());
    return FAKE_ACCOUNTS.find((a) => a.id === claims.sub) ?? null;
  } catch {
    return null;
  }
}

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-headers': '*',
  'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
  'access-control-expose-headers': '*',
};

// Session windows are read back by the roles the table's select policy names.
const METRICS_READERS = new Set(['owner', 'cm']);

export function startFakeBackend({ port = 0 } = {}) {
  const requests = [];
  const metrics = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const text = Buffer.concat(chunks).toString('utf8');
    let body;
    try {
      body = text ? JSON.parse(text) : undefined;
    } catch {
      body = text;
    }
    const send = (status, payload) => {
      res.writeHead(status, { ...CORS, 'content-type': 'application/json' });
      res.end(payload === undefined ? '' : JSON.stringify(payload));
    };
    if (req.method === 'OPTIONS') return send(204);
    if (url.pathname === '/__requests') return send(200, requests);
    if (url.pathname === '/__reset') {
      requests.length = 0;
      metrics.length = 0;
      return send(204);
    }
    requests.push({ method: req.method, path: url.pathname, query: Object.fromEntries(url.searchParams), body });

    if (req.method === 'POST' && url.pathname === '/auth/v1/token' && url.searchParams.get('grant_type') === 'password') {
      const account = FAKE_ACCOUNTS.find((a) => a.email === body?.email && a.password === body?.password);
      if (!account) return send(400, { code: 400, error_code: 'invalid_credentials', msg: 'Invalid login credentials' });
      return send(200, { access_token: tokenFor(account), token_type: 'bearer', expires_in: 3600, expires_at: Math.floor(Date.now() / 1000) + 3600, refresh_token: `refresh-${account.id}`, user: userOf(account) });
    }
    if (req.method === 'POST' && url.pathname === '/auth/v1/logout') return send(204);
    if (req.method === 'POST' && url.pathname === '/auth/v1/recover') return send(200, {});
    if (url.pathname === '/auth/v1/user') {
      const account = accountOfBearer(req.headers.authorization);
      return account ? send(200, userOf(account)) : send(401, { code: 401, error_code: 'bad_jwt', msg: 'invalid JWT' });
    }
    if (req.method === 'GET' && url.pathname === '/rest/v1/profiles') {
      const id = url.searchParams.get('id');
      const rows = FAKE_ACCOUNTS.map(profileOf).filter((row) => !id || `eq.${row.id}` === id);
      return send(200, rows);
    }
    if (req.method === 'POST' && url.pathname === '/rest/v1/rpc/advance_stage') return send(400, ADVANCE_REFUSAL);
    // A reporter may insert a session window but not read it back: the insert answers no row.
    if (url.pathname === '/rest/v1/project_session_metrics') {
      if (req.method === 'POST') {
        metrics.push({ id: randomUUID(), captured_at: new Date().toISOString(), ...body });
        return send(201);
      }
      const reader = accountOfBearer(req.headers.authorization);
      const visible = reader && METRICS_READERS.has(reader.role) ? metrics : [];
      return send(200, filtered(visible, url.searchParams));
    }
    const table = url.pathname.slice('/rest/v1/'.length);
    if (req.method === 'GET' && FAKE_TABLES[table]) {
      const rows = filtered(FAKE_TABLES[table], url.searchParams);
      const one = String(req.headers.accept ?? '').includes('vnd.pgrst.object');
      return one ? (rows.length === 1 ? send(200, rows[0]) : send(406, { code: 'PGRST116', message: 'no single row' })) : send(200, rows);
    }
    if (req.method === 'GET' && url.pathname.startsWith('/rest/v1/')) return send(200, []);
    return send(404, { message: `no route for ${req.method} ${url.pathname}` });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
      });
    });
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const backend = await startFakeBackend({ port: Number(process.argv[2] ?? 0) });
  console.log(backend.url);
  process.on('SIGTERM', () => void backend.close().then(() => process.exit(0)));
}
