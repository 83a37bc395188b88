// Evidence files for the browser tests and the evidence screen's benchmark:
// a short report, files of a few megabytes, and a paste the way a person makes one.

/** A short QA-REPORT.md: run `run` with its verdict and these findings rows. */
export const qaReport = (run, verdict, rows) =>
  [
    '# QA report',
    '',
    `## Run ${run} — 2026-12-02 — **${verdict}**`,
    '',
    `Verdict in one line: **${verdict.toLowerCase()} after the booking fixes**`,
    '',
    '### Findings',
    '',
    '| ID | Severity | Title | Status |',
    '|---|---|---|---|',
    ...rows,
    '',
  ].join('\n');

const SEVERITIES = ['BLOCKER', 'ADVISORY', 'MAJOR', 'ADVISORY'];
const STATUSES = ['fixed', 'open', "won't fix", 'fixed'];

/** The id of finding `i` (0-based) in `largeQaReport`. */
export const findingId = (i) => `QA-${String(i + 1).padStart(5, '0')}`;

/**
 * A QA-REPORT.md the size a long-running project's report reaches: run `run`
 * of about `chars` characters, whose findings table holds thousands of rows,
 * each with a reproduction and an evidence cell. No finding is an open
 * blocker, so the run's PASS stands; every fourth carries a severity the
 * parser only notes. Returns `{ text, findings }` (the finding count).
 */
export function largeQaReport({ chars = 3_000_000, run = 3 } = {}) {
  const head = [
    '# QA report — load test',
    '',
    `## Run ${run} — 2026-12-02 — **PASS**`,
    '',
    '| Field | Value |',
    '|---|---|',
    '| Commit | 9f8e7d6c5b4a |',
    '| Open blockers | 0 |',
    '',
    'Verdict in one line: **every finding triaged after the full sweep**',
    '',
    '### Findings',
    '',
    '| ID | Severity | Title | Status | Reproduction | Evidence |',
    '|---|---|---|---|---|---|',
  ].join('\n');
  const rows = [];
  let length = head.length;
  for (let i = 0; length < chars; i += 1) {
    const severity = SEVERITIES[i % 4];
    // An open blocker would turn the PASS into a contradiction.
    const status = severity === 'BLOCKER' ? 'fixed' : STATUSES[(i >> 2) % 4];
    const row =
      `| ${findingId(i)} | ${severity} | Checkout step ${i % 97} shows the wrong total after coupon ${i} | ${status} | ` +
      `Open the cart, apply coupon ${i}, reload twice and compare the totals | screenshot-${i}.png, console log ${i} |`;
    rows.push(row);
    length += row.length + 1;
  }
  return { text: `${head}\n${rows.join('\n')}\n`, findings: rows.length };
}

/**
 * Puts `text` on the clipboard and pastes it into `locator` with the
 * keyboard, as a person does (the browser's own paste, not a value set by
 * script). The page's origin must be allowed the clipboard.
 */
export async function pasteThroughClipboard(page, locator, text) {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await locator.focus();
  await page.keyboard.press('Control+V');
}
