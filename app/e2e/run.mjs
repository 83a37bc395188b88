// Builds the front end in each configuration the browser tests need, serves
// every build on 127.0.0.1 under the page's content-security policy, and runs
// every e2e/**/*.test.mjs with node's test runner.
//   node e2e/run.mjs                 all tests
//   node e2e/run.mjs boot            only test files whose path contains "boot"
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { BUILDS, PRIVILEGED_KEY, DENIED_URL, buildVariant, liveBuild } from './builds.mjs';
import { pageCsp, serveBuild } from './support.mjs';
import { startFakeBackend } from './fake-backend.mjs';

const E2E_DIR = path.dirname(new URL(import.meta.url).pathname);

function findTests(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name.startsWith('.') || entry.name === 'node_modules') continue;
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...findTests(full));
    else if (entry.name.endsWith('.test.mjs')) found.push(full);
  }
  return found.sort();
}

async function main() {
  const filters = process.argv.slice(2);
  const tests = findTests(E2E_DIR).filter(
    (file) => filters.length === 0 || filters.some((filter) => file.includes(filter)),
  );
  if (tests.length === 0) {
    console.log('No browser tests matched.');
    return 0;
  }

  const servers = [];
  const urls = {};
  try {
    const backend = await startFakeBackend();
    servers.push(backend);
    const builds = {
      ...BUILDS,
      live: liveBuild(backend.url),
    };
    for (const [name, variables] of Object.entries(builds)) {
      const started = Date.now();
      const dir = await buildVariant(name, variables);
      const csp = pageCsp({ backendUrl: variables.BUILD_SUPABASE_URL });
      const server = await serveBuild(dir, { csp });
      servers.push(server);
      urls[name] = server.url;
      console.log(`built ${name} in ${Date.now() - started} ms, serving at ${server.url}`);
    }

    const facts = { privilegedKey: PRIVILEGED_KEY, deniedUrl: DENIED_URL, backendUrl: backend.url };
    return await new Promise((resolve) => {
      // One file per core this process may run on (the affinity mask counts),
      // or JOBS (make's) when given: each file drives its own browser.
      const jobs = Number(process.env.JOBS) > 0 ? Math.floor(Number(process.env.JOBS)) : availableParallelism();
      const child = spawn(process.execPath, ['--test', `--test-concurrency=${jobs}`, ...tests], {
        stdio: 'inherit',
        env: { ...process.env, PLIM_E2E_URLS: JSON.stringify(urls), PLIM_E2E_FACTS: JSON.stringify(facts) },
      });
      child.on('exit', (code, signal) => resolve(code ?? (signal ? 1 : 0)));
    });
  } finally {
    await Promise.all(servers.map((server) => server.close()));
  }
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
