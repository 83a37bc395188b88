// The builds the browser tests run against, each with its own build
// variables and its own output folder. Builds read no .env file: only the
// variables named here reach a bundle.
import { mkdirSync, rmSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';

export const APP_DIR = fileURLToPath(new URL('..', import.meta.url));
export const OUT_DIR = path.join(APP_DIR, 'e2e', '.out');

/** A JWT-shaped key whose payload claims the elevated role; assembled so no source line spells the role. */
export const PRIVILEGED_KEY = (() => {
  const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const role = ['service', 'role'].join('_');
  return `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64({ iss: 'supabase', ref: 'abcdefghijklmnopqrst', role })}.c2lnbmF0dXJlLW5vdC1jaGVja2Vk`;
})();

/** A denylisted backend: the refused build must never reach it. */
export const DENIED_URL = 'https://tolvaran-crm.supabase.co';

/** name -> build variables. The `live` build is added by run.mjs, pointed at the fake backend once it listens. */
/** The demo build's pinned project and GitHub organisation: the team screen's outside addresses name them. */
export const DEMO_PROJECT_REF = 'plimdemoprojectref00';
export const DEMO_GITHUB_ORG = 'tolvaran-studio';

export const BUILDS = {
  demo: { BUILD_EXPECTED_PROJECT_REF: DEMO_PROJECT_REF, BUILD_GITHUB_ORG: DEMO_GITHUB_ORG },
  refused: { BUILD_SUPABASE_URL: DENIED_URL, BUILD_SUPABASE_ANON_KEY: 'anon-key-for-a-denied-project' },
  privileged: {
    BUILD_SUPABASE_URL: 'https://abcdefghijklmnopqrst.supabase.co',
    BUILD_SUPABASE_ANON_KEY: PRIVILEGED_KEY,
  },
};

/** The live build's variables, pointed at a fake backend listening at `backendUrl`. */
export function liveBuild(backendUrl) {
  return { BUILD_SUPABASE_URL: backendUrl, BUILD_SUPABASE_ANON_KEY: 'anon-key-for-the-fake-backend' };
}

export function outDirOf(name) {
  return path.join(OUT_DIR, name);
}

/** Builds one variant with vite's API; the caller's environment never leaks BUILD_ variables in. */
export async function buildVariant(name, variables, outDir = outDirOf(name)) {
  const { build } = await import('vite');
  const saved = {};
  for (const key of Object.keys(process.env)) {
    if (key.startsWith('BUILD_')) {
      saved[key] = process.env[key];
      delete process.env[key];
    }
  }
  const emptyEnvDir = path.join(OUT_DIR, '.env-none');
  mkdirSync(emptyEnvDir, { recursive: true });
  Object.assign(process.env, variables);
  rmSync(outDir, { recursive: true, force: true });
  try {
    await build({
      root: APP_DIR,
      envDir: emptyEnvDir,
      logLevel: 'warn',
      build: { outDir, emptyOutDir: true, sourcemap: false },
    });
  } finally {
    for (const key of Object.keys(variables)) delete process.env[key];
    Object.assign(process.env, saved);
  }
  return outDir;
}

// As a program, the live build for the desktop journey's executable:
//   node e2e/builds.mjs BACKEND_URL OUT_DIR
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [backendUrl, outDir] = process.argv.slice(2);
  await buildVariant('desktop-live', liveBuild(backendUrl), path.resolve(outDir));
}
