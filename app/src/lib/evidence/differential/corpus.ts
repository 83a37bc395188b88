// Texts the evidence parsers are checked against: a seeded generator that
// mixes every construct the reader and the parsers look at, and the large
// inputs the benchmark times. Deterministic, so recorded answers stay valid.

/** A small seeded generator (mulberry32): the same seed gives the same texts on every machine. */
export function seeded(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1));
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!;
  const chance = (p: number) => next() < p;
  return { next, int, pick, chance };
}
type Rand = ReturnType<typeof seeded>;

const WORDS = [
  'build', 'tsc', 'preflight', 'typecheck', 'green', 'clean', 'errors', 'npm', 'lint', 'form', 'forms', 'input', 'submitted',
  'submission', 'bad', 'empty', 'validation', 'exercised', 'injection', 'field', 'every', 'locale', 'rtl', 'i18n', 'arabic',
  'hebrew', 'page', 'visited', 'visual', 'pass', 'unit', 'tests', 'money', 'pricing', 'total', 'vat', 'logic', 'paths',
  'coverage', 'vitest', 'consent', 'banner', 'cookie', 'accept', 'decline', 'both', 'ways', 'analytics', 'incognito', 'auth',
  'login', 'private', 'signed-out', 'session', 'window', 'lighthouse', 'psi', 'local', 'sanity', 'performance', 'score',
  'mobile', 'run', 'evidence', 'recorded', 'internal-test', 'written', 'documented', 'ran', 'result', 'file', 'the', 'a',
  'and', 'with', 'not', 'no', 'never', "won't", 'don’t', 'fixed', 'unfixed', 'closed', 'resolved', 'open', 'withdrawn',
  'false', 'positive', 'accepted', 'BLOCKER', 'ADVISORY', 'CRITICAL', 'MAJOR', 'PASS', 'BLOCKED', 'BOUNCED', 'ABORTED',
  'COMPASS', 'REAL', 'HOLLOW', 'STALE', 'MISSING', 'verdict', 'open blockers', 'rotate', 'launch', 'dns', 'domain', 'cname',
  'a record', 'runbook', 'rollback', 'revert', 'deployment', 'NEXT_PUBLIC_URL', 'VITE_KEY', 'client bundle', 'confirmed',
  'non-sensitive', 'commit', 'sha', 'head', 'branch', 'version', 'handoff', 'floor', 'check', 'claim?', 'item', 'proof',
  'output', 'status', 'grade', 'y/n', 'ticked', 'done', 'ILS', 'préféré', 'Ünïcode', '✓', '✔', 'n/a', 'yes', 'x', 'true',
];
const MARKUP = [
  (w: string) => `**${w}**`, (w: string) => `*${w}*`, (w: string) => `_${w}_`, (w: string) => `\`${w}\``,
  (w: string) => `~~${w}~~`, (w: string) => `[${w}](https://e.example/${w})`, (w: string) => `![${w}](img/${w}.png)`,
  (w: string) => `<!-- ${w} -->`, (w: string) => `${w}\\|${w}`, (w: string) => `\\*${w}\\_`, (w: string) => `[${w}]`,
  (w: string) => `(_${w}_)`, (w: string) => `${w}_${w}`, (w: string) => `__${w}__`, (w: string) => `<!-- ${w}`,
  (w: string) => `${w} -->`, (w: string) => `[${w}](`, (w: string) => `${w}\\`,
];
const SPACES = [' ', ' ', ' ', '  ', '\t', ' \u00a0', '\u2003'];
const DASHES = [' — ', ' – ', ' - ', ': ', ' -', '—', ':', ' · '];

const date = (r: Rand) => `20${r.int(20, 27)}-${String(r.int(1, 12)).padStart(2, '0')}-${String(r.int(1, 31)).padStart(2, '0')}`;
function sha(r: Rand): string {
  const hex = r.chance(0.15) ? '0123456789' : r.chance(0.2) ? '0123456789ABCDEF' : '0123456789abcdef';
  let s = '';
  for (let i = r.int(5, 42); i > 0; i -= 1) s += r.pick([...hex]);
  return s;
}

function phrase(r: Rand, min = 1, max = 6): string {
  const parts: string[] = [];
  for (let n = r.int(min, max); n > 0; n -= 1) {
    let w = r.pick(WORDS);
    if (r.chance(0.12)) w = r.pick(MARKUP)(w);
    else if (r.chance(0.04)) w = date(r);
    else if (r.chance(0.03)) w = sha(r);
    else if (r.chance(0.03)) w = String(r.int(-3, 12_000));
    parts.push(w);
    if (r.chance(0.05)) parts.push(r.pick(DASHES).trim());
  }
  return parts.join(r.chance(0.9) ? ' ' : r.pick(SPACES));
}

const RUN_TITLES = [
  (r: Rand) => `Run ${r.int(0, 6)} — ${date(r)} — **${r.pick(['PASS', 'BLOCKED', 'BOUNCED', 'ABORTED', 'not PASS', 'PASS / BLOCKED'])}**`,
  (r: Rand) => `Run #${r.int(1, 6)}`,
  (r: Rand) => `run ${r.int(1, 9)} ${phrase(r, 0, 3)}`,
  (r: Rand) => `Run ${'9'.repeat(r.int(1, 400))}`,
  (r: Rand) => `RUN${r.int(1, 4)} — ${r.pick(['PASS', 'COMPASS', ''])}`,
];
const TITLES = [
  'Internal test — Northside Gym', 'Findings', 'Payments', 'Forms', 'Session check', 'Notes', 'Misc', 'Summary', 'Deploy runbook',
  'Deploy steps', 'Deployment', 'Rollback', 'Revert plan', 'Domain & DNS', 'DNS', 'Prod-only checks', 'Production checks',
  'Release manager', 'Attachments', 'Release handoff v3', 'Handoff v2', 'Acceptance register', 'Env vars', 'Lighthouse',
  'Consent banner', 'Auth in Incognito', 'Every locale', 'Build', 'Evidence recorded', 'Dimensions', 'Withdrawn findings',
];

function heading(r: Rand): string {
  const level = r.chance(0.05) ? 7 : r.pick([1, 2, 2, 2, 3, 3, 4, 4, 5, 6]);
  const title = r.chance(0.3) ? r.pick(RUN_TITLES)(r) : r.chance(0.7) ? r.pick(TITLES) : phrase(r);
  const lead = r.chance(0.1) ? ' '.repeat(r.int(1, 4)) : '';
  const gap = r.chance(0.05) ? '' : r.chance(0.1) ? '\t' : ' ';
  const close = r.chance(0.1) ? ` ${'#'.repeat(r.int(1, 3))}` : r.chance(0.03) ? '#' : '';
  return `${lead}${'#'.repeat(level)}${gap}${title}${close}`;
}

const COLUMNS: Record<string, readonly string[]> = {
  findings: ['ID', 'Severity', 'Title', 'Status', 'Reproduction', 'Evidence', 'Finding', 'Sev', 'State', 'Ref', 'Summary', 'What breaks', 'Proof'],
  env: ['NAME', 'Variable', 'What it does', 'Value comes from', 'Preview', 'Production', 'Prod', 'Rotate at launch', 'Confirmed non-sensitive', 'Source', 'Purpose', 'env var'],
  floor: ['Item', 'Floor item', 'Check', 'What', 'Claimed?', 'Evidence', 'Proof', 'How', 'Output', 'Result', 'Claimed', 'Done', 'Status', 'Grade', 'Y/N', 'Spot check'],
  dimension: ['Dimension', 'Ran?', 'Ran', 'Run?', 'Model', 'Agent', 'Reason', 'Skip', 'Scaled'],
  other: ['ID', 'What is accepted', 'Accepted by', 'Recorded at', 'Notes', ''],
};
const KEYS = [
  'Commit', 'SHA', 'Head', 'Branch', 'Repo / branch', 'Run', 'Run number', 'Run date', 'Date', 'Verdict', 'Open blockers', 'Blockers open',
  'Blockers', 'Project', 'Build type', 'Payments mode', 'Field', 'Version', '',
];

function cellFor(r: Rand, header: string): string {
  const h = header.toLowerCase();
  if (r.chance(0.08)) return '';
  if (r.chance(0.04)) return `[${phrase(r, 1, 2)}]`;
  if (/^id$|ref|finding/.test(h)) return r.chance(0.9) ? `${r.pick(['PAY', 'SEC', 'ux', 'FRM'])}-${r.int(1, 5)}` : phrase(r, 1, 2);
  if (/sev/.test(h)) return r.pick(['BLOCKER', 'ADVISORY', 'ACCEPTED-IN-WRITING', 'CRITICAL', 'MAJOR', 'not a blocker', '**BLOCKER**', '[BLOCKER]']);
  if (/status|state/.test(h)) return r.pick(['open', 'fixed', "won't fix", 'not fixed', 'closed', 'withdrawn', 'false positive', 'accepted', 'unresolved', '']);
  if (/preview|prod|ran|claimed|done|ticked|y\/n|confirm|sensitive/.test(h))
    return r.pick(['✓', '✔', 'x', '[x]', 'X', 'yes', 'y', 'no', 'N/A', 'n/a — why', 'done', 'true', 'false', '[ ]', 'not yet [x]', 'xylophone']);
  if (/name|variable|env/.test(h))
    return r.pick(['DATABASE_URL', 'NEXT_PUBLIC_SITE_URL', 'VITE_API_KEY', 'next_public_lower', 'stripe key', 'AB', 'A_B', '`STRIPE_SECRET`', 'NEXT_PUBLIC _X', '(add rows here)']);
  if (/rotate|launch/.test(h)) return r.pick(['Yes', 'No', 'rotate now', 'y', 'later']);
  return phrase(r, 1, 5);
}

function table(r: Rand, family = r.pick(Object.keys(COLUMNS))): string[] {
  const pool = COLUMNS[family]!;
  const headers: string[] = family === 'env' && r.chance(0.5) ? ['NAME', 'Preview', 'Production'] : [];
  for (let n = r.int(1, 7); n > 0; n -= 1) headers.push(r.chance(0.1) ? phrase(r, 1, 2) : r.pick(pool));
  const row = (cells: readonly string[]) => {
    const inner = cells.join(r.chance(0.8) ? ' | ' : '|');
    return r.chance(0.85) ? `| ${inner} |` : r.chance(0.5) ? `${inner} |` : inner;
  };
  const out = [row(headers)];
  const delim = headers.map(() => r.pick(['---', ':--', '--:', ':-:', '-', '---']));
  out.push(r.chance(0.05) ? '|--x--|' : r.chance(0.05) ? delim.join(' | ') : `|${delim.join('|')}|`);
  for (let n = r.int(0, 8); n > 0; n -= 1) {
    if (r.chance(0.05)) out.push(row(['(add rows here)', ...headers.slice(1).map(() => '')]));
    else if (r.chance(0.03)) out.push(row([r.pick(['…', '...', 'Your project-specific row', 'add a row here'])]));
    else {
      let cells = headers.map((h) => cellFor(r, h));
      if (r.chance(0.1)) cells = cells.slice(0, r.int(0, cells.length));
      if (r.chance(0.05)) cells.push(phrase(r, 1, 2));
      out.push(row(cells));
    }
  }
  return out;
}

function summaryTable(r: Rand): string[] {
  const out = [r.pick(['| Field | Value |', '| Key | Value |', `| ${r.pick(KEYS)} | ${cellFor(r, 'x')} |`]), '|---|---|'];
  for (let n = r.int(1, 9); n > 0; n -= 1) {
    const key = r.pick(KEYS);
    const value = /commit|sha|head/i.test(key)
      ? r.pick([sha(r), `\`${sha(r)}\``, '1234567', phrase(r, 1, 2)])
      : /branch|repo/i.test(key)
        ? r.pick(['northside-gym · feature/booking', 'main', 'a, b | c/d', 'x'.repeat(r.int(50, 70)), phrase(r, 1, 3)])
        : /date/i.test(key)
          ? date(r)
          : /run|blocker|version/i.test(key)
            ? r.pick([String(r.int(-1, 5)), '1,234', '2_0', 'v3', phrase(r, 1, 2)])
            : /verdict/i.test(key)
              ? r.pick(['PASS', 'BLOCKED', 'not PASS', 'compass', ''])
              : cellFor(r, key);
    out.push(`| ${key} | ${value} |`);
  }
  return out;
}

function taskList(r: Rand): string[] {
  const out: string[] = [];
  for (let n = r.int(1, 9); n > 0; n -= 1) {
    const indent = r.chance(0.25) ? ' '.repeat(r.int(1, 4)) : '';
    const bullet = r.pick(['-', '-', '*', '+']);
    const box = r.pick(['[ ]', '[x]', '[X]', '[x]', '[]', '[y]']);
    const gap = r.chance(0.1) ? '' : ' ';
    const detail = r.chance(0.6) ? `${r.pick(DASHES)}${phrase(r, 0, 6)}` : '';
    out.push(`${indent}${bullet} ${box}${gap}${phrase(r, 1, 6)}${detail}`);
    for (let c = r.chance(0.4) ? r.int(1, 3) : 0; c > 0; c -= 1) {
      if (r.chance(0.3)) out.push('');
      const deeper = indent + ' '.repeat(r.int(0, 4));
      out.push(`${deeper}${r.chance(0.4) ? '- ' : ''}${phrase(r, 0, 5)}`);
    }
  }
  return out;
}

function fence(r: Rand): string[] {
  const marker = r.pick(['```', '~~~', '````', '  ```', '``', '    ```']);
  const out = [`${marker}${r.pick(['', 'sh', 'md'])}`];
  for (let n = r.int(0, 4); n > 0; n -= 1) out.push(r.pick([heading(r), '| a | b |', '|---|---|', '- [x] build green — ok', phrase(r)]));
  if (r.chance(0.85)) out.push(r.chance(0.2) ? r.pick(['```', '~~~']) : marker.trim() + r.pick(['', ' trailing']));
  return out;
}

const LINES: readonly ((r: Rand) => string)[] = [
  (r) => phrase(r, 1, 12),
  (r) => `Commit ${r.pick(['', ': ', '| '])}${sha(r)} ${phrase(r, 0, 3)}`,
  (r) => `${r.pick(['branch', 'Branch:', 'BRANCH |', 'branch   '])}${r.pick([' ', '', '`', '**'])}${r.pick(['feature/x', 'branch', 'main', '!', 'fix-1.2'])}`,
  (r) => `${r.pick(['Pack version', 'pack version:', 'Version =', 'version:', 'handoff v', 'Handoff '])}${r.pick(['', ' ', 'v'])}${r.int(0, 12)}`,
  (r) => `${r.pick(['Instant rollback target', 'instant rollback target:', 'Instant rollback target: **'])} ${r.pick(['https://prev.example', '[fill in]', '', phrase(r, 1, 3)])}`,
  (r) => `${r.pick(['Rollback does not undo:', 'rollback does not undo'])} ${r.pick(['database migrations, sent e-mails; webhooks.', '[list]', '', phrase(r, 1, 6)])}`,
  (r) => `${r.pick(['INTERNAL-TEST.md:', 'internal test.md **', 'Internal-Test.md'])} ${r.pick(['REAL', 'HOLLOW', 'STALE', 'MISSING / HOLLOW / STALE / REAL', 'not REAL', phrase(r, 1, 2)])}`,
  (r) => `${r.pick(['Verdict in one line:', 'verdict in one line **', 'Verdict in one line'])} ${phrase(r, 0, 5)}${r.pick(['', '**', ' ***'])}`,
  (r) => `${r.pick(['[x] A record', '[ ] CNAME www', '[X] HTTPS'])} · ${r.pick(['[ ] production origin', '[x] dns', '[x]'])} · ${phrase(r, 0, 2)}`,
  (r) => `${' '.repeat(r.int(0, 4))}${r.int(1, 12)}${r.pick(['.', ')', ''])}${r.pick([' ', '\t', ''])}${phrase(r, 0, 5)}`,
  (r) => `${r.pick(['Domain', 'DNS', 'CNAME', 'a record', 'dnsx'])} ${phrase(r, 0, 4)}`,
  (r) => `<!-- ${phrase(r, 0, 4)}${r.chance(0.5) ? ' -->' : ''}`,
  (r) => `${r.pick(['> ', '>> ', '    '])}${phrase(r, 1, 5)}`,
  () => '',
  () => '   ',
];

const line = (r: Rand, i: number) => LINES[i]!(r);

// The bones of each kind of file, so most texts get past each parser's refusal.
const SKELETONS: readonly ((r: Rand) => string[])[] = [
  (r) => [`# ${r.pick(TITLES)}`, '', ...summaryTable(r), '', ...taskList(r), '', ...table(r, 'floor')],
  (r) => [
    `## ${RUN_TITLES[0]!(r)}`, '', ...summaryTable(r), '', line(r, 7), line(r, 6), '', ...table(r, 'dimension'), '',
    '### Findings', '', `#### ${r.pick(TITLES)}`, '', ...table(r, 'findings'), '', `## ${RUN_TITLES[0]!(r)}`, '', ...table(r, 'findings'),
  ],
  (r) => [
    `# Release handoff ${r.pick(['v3', '', 'v0'])}`, '', ...table(r, 'env'), '', ...taskList(r), '', `## ${r.pick(['Deploy runbook', 'Deployment', 'Notes'])}`,
    '', line(r, 9), line(r, 9), line(r, 8), '', `## ${r.pick(['Rollback', 'Revert', 'DNS'])}`, '', line(r, 4), line(r, 5), '',
    `## ${r.pick(['Prod-only checks', 'Attachments', 'Release manager'])}`, '', ...taskList(r),
  ],
];

/** One generated file: a mix of headings, tables, task lists, fences and loose lines. */
export function generatedText(seed: number): string {
  const r = seeded(seed);
  if (r.chance(0.02)) return r.pick(['', ' ', '\n\n', '\t\r\n']);
  const lines: string[] = r.chance(0.6) ? r.pick(SKELETONS)(r) : [];
  for (let n = r.int(1, 28); n > 0; n -= 1) {
    const pick = r.next();
    if (pick < 0.2) lines.push(heading(r));
    else if (pick < 0.32) lines.push(...table(r));
    else if (pick < 0.4) lines.push(...summaryTable(r));
    else if (pick < 0.52) lines.push(...taskList(r));
    else if (pick < 0.56) lines.push(...fence(r));
    else lines.push(r.pick(LINES)(r));
    if (r.chance(0.5)) lines.push('');
  }
  const eol = r.chance(0.1) ? '\r\n' : '\n';
  let text = lines.join(eol);
  if (r.chance(0.05)) text = text.replace(/\n/g, () => (r.chance(0.5) ? '\r\n' : '\n'));
  if (r.chance(0.3)) text += eol;
  return text;
}

/** Token soup: short texts of markup characters, where the reader's edge cases live. */
export function soupText(seed: number): string {
  const r = seeded(seed);
  const alphabet = [
    '#', '|', '-', '[', ']', 'x', ' ', '\n', '`', '~', '_', '*', 'Run 2', 'PASS', ':', '\\', '<!--', '-->', '1.', 'NEXT_PUBLIC_A',
    '—', '(', ')', '!', '\r\n', '\t', '[x]', '- [ ] ', '```', 'build', 'commit', 'abc1234', '2026-01-02', 'v3', '·', '>', '\u00a0',
  ];
  let text = '';
  for (let n = r.int(0, 160); n > 0; n -= 1) text += r.pick(alphabet);
  return text;
}

// ---- The benchmark's inputs -------------------------------------------------

function fill(size: number, make: (i: number) => string): string {
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < size; i += 1) {
    const piece = make(i);
    parts.push(piece);
    length += piece.length;
  }
  return parts.join('');
}

/** A file of about `size` characters of each parser's own kind. */
export function benchFiles(size: number): Record<'internal_test' | 'qa_report' | 'release_handoff', string> {
  return {
    internal_test:
      '# Internal test\n\n| Field | Value |\n|---|---|\n| Commit | a1b2c3d4e5f6 |\n| Date | 2026-12-01 |\n\n' +
      fill(
        size,
        (i) =>
          `- [x] build green check ${i} — npm run build clean, 0 errors\n` +
          `  output line for ${i}\n\n## Section ${i} about the lighthouse run\n\nMobile score ${i % 100}, recorded on 2026-12-01.\n\n`,
      ),
    qa_report: fill(
      size,
      (i) =>
        `## Run ${100000 - i} — 2026-12-01 — **BLOCKED**\n\n| Field | Value |\n|---|---|\n| Commit | 9f8e7d6c5b4a |\n| Open blockers | 1 |\n\n` +
        `### Findings\n\n#### Payments\n\n| ID | Severity | Title | Status | Reproduction | Evidence |\n|---|---|---|---|---|---|\n` +
        `| PAY-${i} | BLOCKER | Double charge | open | pay twice | log |\n| UX-${i} | ADVISORY | Wording | fixed | look | shot |\n\n`,
    ),
    release_handoff:
      '# Release handoff v3\n\n| NAME | What it does | Value comes from | Preview | Production | Rotate at launch |\n|---|---|---|---|---|---|\n' +
      fill(size, (i) => `| NEXT_PUBLIC_VAR_${i} | purpose ${i} | vault | ✓ | ✓ | No |\n`) +
      '\n## Deploy runbook\n\n1. Deploy\n\n## Rollback\n\nInstant rollback target: https://prev.example\n',
  };
}

/** Files of about `size` characters built to make a careless reader rescan. */
export function hostileFiles(size: number): Record<string, string> {
  return {
    'a line of underscores': '_'.repeat(size),
    'an unclosed <!--': 'text <!-- '.repeat(Math.floor(size / 10)),
    'a row of 50,000 cells': `| a | b |\n|---|---|\n${'| cell '.repeat(50_000)}|\n${'x'.repeat(Math.max(0, size - 350_000))}\n`,
  };
}
