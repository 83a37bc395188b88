// QA-REPORT.md: a stack of run blocks, newest on top. Blockers are counted
// from the findings tables, never taken from a typed summary number.
import { formatCount } from '@/lib/format';
import { QA_VERDICTS, type InternalTestGrade, type QaVerdict } from '@/lib/supabase';
import { err, fail, guard, note, ok, warn, type ParseResult, type Problem } from './result';
import {
  cellAt,
  columnFinder,
  isBlank,
  isPlaceholderRow,
  plain,
  readDate,
  readInt,
  readDocument,
  readSha,
  readTick,
  groupByLines,
  isSpaceCode,
  type HeaderTest,
  type MdRow,
  type MdSection,
  type TableTaker,
} from './markdown';
import { firstRuleWord, ruleReader } from './words';

export { QA_VERDICTS };
export type { InternalTestGrade, QaVerdict };

export type QaSeverity = 'BLOCKER' | 'ADVISORY' | 'ACCEPTED-IN-WRITING' | 'OTHER';
export type QaFindingStatus = 'open' | 'fixed' | 'accepted' | 'withdrawn';

export interface QaFinding {
  readonly id: string;
  readonly severity: QaSeverity;
  readonly severityRaw: string;
  readonly title: string;
  readonly status: QaFindingStatus;
  readonly statusRaw: string;
  readonly dimension: string | null;
  readonly reproduction: string;
  readonly evidence: string;
  readonly line: number;
}

export interface QaDimension {
  readonly name: string;
  readonly ran: boolean;
  readonly detail: string;
  readonly reason: string;
}

export interface QaRun {
  readonly runNumber: number | null;
  readonly runDate: string | null;
  readonly verdict: QaVerdict;
  readonly verdictLine: string | null;
  readonly blockersOpen: number;
  readonly blockersDeclared: number | null;
  readonly findings: readonly QaFinding[];
  readonly dimensions: readonly QaDimension[];
  readonly commitSha: string | null;
  readonly branch: string | null;
  readonly project: string | null;
  readonly buildType: string | null;
  readonly paymentsMode: string | null;
  readonly internalTestGrade: InternalTestGrade | null;
  readonly raw: string;
  readonly line: number;
}

export interface QaReportParse {
  readonly runs: readonly QaRun[];
  readonly latest: QaRun;
  readonly appendedHistory: boolean;
}

// ---- Vocabularies -----------------------------------------------------------

const VERDICT_WORDS = ['BOUNCED', 'ABORTED', 'BLOCKED', 'PASS'] as const;
const GRADE_WORDS = ['MISSING', 'HOLLOW', 'STALE', 'REAL'] as const;

export function normaliseVerdict(text: string | null | undefined): QaVerdict | null {
  return firstRuleWord(plain(text), VERDICT_WORDS);
}

function severityOf(text: string | null | undefined): QaSeverity {
  const first = ruleReader(plain(text));
  if (first(['ACCEPTED'])) return 'ACCEPTED-IN-WRITING';
  if (first(['BLOCKER', 'CRITICAL'])) return 'BLOCKER';
  if (first(['ADVISORY'])) return 'ADVISORY';
  return 'OTHER';
}

function statusOf(text: string | null | undefined): QaFindingStatus {
  const first = ruleReader(plain(text));
  if (first(['withdraw', 'false'])) return 'withdrawn';
  if (first(['accept'])) return 'accepted';
  if (first(['fixed', 'closed', 'resolved'])) return 'fixed';
  return 'open';
}

// The words a findings table's severity and status cells are filled with,
// answered once: a report of many runs repeats a handful of them.
const answered = <T>(words: readonly string[], read: (w: string) => T) => new Map(words.map((w) => [w, read(w)]));
const COMMON_SEVERITIES = answered(['', 'BLOCKER', 'ADVISORY', 'ACCEPTED-IN-WRITING', 'CRITICAL', 'MAJOR', 'MINOR', 'Blocker', 'Advisory'], severityOf);
const COMMON_STATUSES = answered(
  ['', 'open', 'fixed', 'closed', 'resolved', 'accepted', 'withdrawn', 'false positive', 'Open', 'Fixed', 'Closed', 'OPEN', 'FIXED'],
  statusOf,
);

export function normaliseSeverity(text: string | null | undefined): QaSeverity {
  return (text != null && COMMON_SEVERITIES.get(text)) || severityOf(text);
}

export function normaliseStatus(text: string | null | undefined): QaFindingStatus {
  return (text != null && COMMON_STATUSES.get(text)) || statusOf(text);
}

export function normaliseGrade(text: string | null | undefined): InternalTestGrade | null {
  return firstRuleWord(plain(text), GRADE_WORDS);
}

// ---- One run block ------------------------------------------------------------

const ID_COL = (h: string) => h === 'id' || h.includes('finding') || /ref(?![a-z0-9_])/.test(h);
const TITLE_COL = /title|summary|what breaks|finding/;
const SEVERITY_COL = (h: string) => h.includes('severity') || /sev(?![a-z0-9_])/.test(h);
const STATUS_COL = /status|state/;
const REPRO_COL = /repro/;
const EVIDENCE_COL = /evidence|proof/;
const DIMENSION_COL = (h: string) => h.includes('dimension');
const RAN_COL = (h: string) => h === 'ran' || /(ran|run)\?/.test(h);
const MODEL_COL = /model|agent/;
const REASON_COL = /reason|skip|scaled/;
const FINDINGS_HEADING = /finding/i;
const INTERNAL_FILE = /internal[- ]test\.md[:*\s]*([^\n]{0,80})/i;
const BRANCH_CHARS = /^[A-Za-z0-9._/-]+$/;

// A run heading's number: "run" (any case), white space, an optional "#"
// and white space, digits. Read by hand, as every heading of a report is
// asked and most are no run heading at all. undefined: not a run heading;
// null: a run number too large to hold.
function runNumberOf(title: string): number | null | undefined {
  if (title.length < 4 || (title.charCodeAt(0) | 32) !== 114 || (title.charCodeAt(1) | 32) !== 117 || (title.charCodeAt(2) | 32) !== 110)
    return undefined;
  let i = 3;
  while (isSpaceCode(title.charCodeAt(i))) i += 1;
  if (title.charCodeAt(i) === 35) {
    i += 1;
    while (isSpaceCode(title.charCodeAt(i))) i += 1;
  }
  const from = i;
  while (i < title.length && title.charCodeAt(i) >= 48 && title.charCodeAt(i) <= 57) i += 1;
  if (i === from) return undefined;
  const n = Number(title.slice(from, i));
  return Number.isFinite(n) && Number.isSafeInteger(n) ? n : null;
}

function bracketed(text: string): boolean {
  const t = text.trim();
  return t.startsWith('[') && t.endsWith(']');
}

function textOrNull(value: string | null): string | null {
  if (value == null) return null;
  const t = plain(value);
  return t === '' || bracketed(t) ? null : t;
}

type Columns = (test: HeaderTest) => number;

function isFindingsTable(col: Columns): boolean {
  const has = (test: HeaderTest) => col(test) >= 0;
  return has(ID_COL) && has(TITLE_COL) && (has(SEVERITY_COL) || has(STATUS_COL));
}

interface FindingColumns {
  readonly id: number;
  readonly title: number;
  readonly severity: number;
  readonly status: number;
  readonly repro: number;
  readonly evidence: number;
}

interface DimensionColumns {
  readonly name: number;
  readonly ran: number;
  readonly model: number;
  readonly reason: number;
}

/** What a table is to a run, known from its headers alone. */
interface TablePlan {
  /** Two columns at most: read into the summary record. */
  readonly summary: boolean;
  readonly findings: FindingColumns | null;
  readonly dimensions: DimensionColumns | null;
}

function planOf(headers: readonly string[]): TablePlan {
  const col = columnFinder({ headers, line: 0 });
  const findings = isFindingsTable(col)
    ? { id: col(ID_COL), title: col(TITLE_COL), severity: col(SEVERITY_COL), status: col(STATUS_COL), repro: col(REPRO_COL), evidence: col(EVIDENCE_COL) }
    : null;
  const dimensions =
    col(DIMENSION_COL) >= 0 && col(RAN_COL) >= 0
      ? { name: col(DIMENSION_COL), ran: col(RAN_COL), model: col(MODEL_COL), reason: col(REASON_COL) }
      : null;
  return { summary: headers.length <= 2, findings, dimensions };
}

// The questions a run asks of its summary record, each answered by the value
// of the first key, in table order, that matches.
const SUMMARY_QUESTIONS = [
  (k: string) => k.includes('verdict'),
  (k: string) => /open blocker|blockers open|blockers/.test(k),
  (k: string) => k === 'date' || k.includes('run date'),
  (k: string) => /branch|repo/.test(k),
  (k: string) => /commit|sha/.test(k),
  (k: string) => k === 'project',
  (k: string) => k === 'build type',
  (k: string) => k === 'payments mode',
] as const;
const Ask = { Verdict: 0, Blockers: 1, Date: 2, Branch: 3, Commit: 4, Project: 5, BuildType: 6, PaymentsMode: 7 } as const;
type Ask = (typeof Ask)[keyof typeof Ask];

// One file's reading aids, shared by its run blocks: a report's blocks repeat
// the same few header rows and summary keys, so each is read once.
class ReportReading {
  private readonly plans = new Map<readonly string[], TablePlan>();
  private readonly keyAsks = new Map<string, number>();

  plan(headers: readonly string[]): TablePlan {
    let plan = this.plans.get(headers);
    if (!plan) this.plans.set(headers, (plan = planOf(headers)));
    return plan;
  }

  /** The questions (one bit each) a summary key answers; keys are read in lower case through `plain`. */
  asks(rawKey: string): number {
    let bits = this.keyAsks.get(rawKey);
    if (bits === undefined) {
      const key = plain(rawKey).toLowerCase();
      bits = 0;
      SUMMARY_QUESTIONS.forEach((matches, q) => {
        if (matches(key)) bits! |= 1 << q;
      });
      this.keyAsks.set(rawKey, bits);
    }
    return bits;
  }
}

// What one run block's tables say, gathered as the reader meets their rows:
// the block's tables are never held, only what the run keeps of them.
class RunTables {
  /**
   * The summary tables (two columns at most) read as one record, the first
   * occurrence of a key winning, kept as each question's answer: the first
   * key to answer a question holds its answer, so a later duplicate key can
   * change nothing.
   */
  private readonly answers: (string | undefined)[] = new Array(SUMMARY_QUESTIONS.length);
  readonly findings: QaFinding[] = [];
  /** The findings rows' problems, in row order. */
  readonly rowProblems: Problem[] = [];
  readonly dimensions: QaDimension[] = [];
  private seen: Set<string> | null = null;
  private hasDimensionTable = false;
  // The headings above the latest table, walked once for all tables in order.
  private dimension: string | null = null;
  private above = 0;
  // The table being read.
  private summaryTable = false;
  private findingColumns: FindingColumns | null = null;
  private findingDimension: string | null = null;
  private dimensionColumns: DimensionColumns | null = null;

  /** `heads`: the document's sections on the block's lines. */
  constructor(
    private readonly block: MdSection,
    private readonly heads: readonly MdSection[],
    private readonly reading: ReportReading,
  ) {}

  /** The summary record's answer to a question, or null. */
  answer(q: Ask): string | null {
    return this.answers[q] ?? null;
  }

  readonly take: TableTaker = (head) => {
    for (; this.above < this.heads.length && this.heads[this.above]!.line < head.line; this.above += 1) {
      const h = this.heads[this.above]!;
      if (h.line === this.block.line) continue;
      if (h.level >= 4) this.dimension = h.title;
      else if (FINDINGS_HEADING.test(h.title)) this.dimension = null;
    }
    const headers = head.headers;
    const plan = this.reading.plan(headers);
    if (plan.summary && headers.length === 2 && headers[0] !== '' && headers[1] !== '') this.putSummary(headers[0]!, headers[1]!);
    this.summaryTable = plan.summary;
    this.findingColumns = plan.findings;
    this.findingDimension = this.dimension;
    this.dimensionColumns = this.hasDimensionTable ? null : plan.dimensions;
    if (this.dimensionColumns) this.hasDimensionTable = true;
    if (!plan.summary && !this.findingColumns && !this.dimensionColumns) return null;
    return this.takeRow;
  };

  private readonly takeRow = (row: MdRow): void => {
    // A table read on into the next block's first line keeps only this block's rows.
    if (row.line > this.block.endLine) return;
    if (this.summaryTable && (row.cells[0] ?? '') !== '') this.putSummary(row.cells[0]!, row.cells[1] ?? '');
    if ((this.findingColumns || this.dimensionColumns) && !isPlaceholderRow(row)) {
      if (this.findingColumns) this.readFinding(row, this.findingColumns);
      if (this.dimensionColumns) this.readDimension(row, this.dimensionColumns);
    }
  };

  private putSummary(key: string, value: string): void {
    const bits = this.reading.asks(key);
    if (bits === 0) return;
    for (let q = 0; q < SUMMARY_QUESTIONS.length; q += 1)
      if ((bits & (1 << q)) !== 0 && this.answers[q] === undefined) this.answers[q] = value;
  }

  private readFinding(row: MdRow, col: FindingColumns): void {
    const problems = this.rowProblems;
    const id = plain(cellAt(row, col.id)).toUpperCase();
    const title = plain(cellAt(row, col.title));
    if (id === '' && title === '') return;
    if (id === '') {
      problems.push(
        warn(
          'FINDING_NO_ID',
          `A finding has no ID ("${title.slice(0, 60)}"). Stable IDs are what the run-to-run delta is computed from, so this one cannot be tracked across runs.`,
          row.line,
        ),
      );
      return;
    }
    const severityCell = plain(cellAt(row, col.severity));
    if (bracketed(title) && bracketed(severityCell)) return;
    const seen = (this.seen ??= new Set());
    if (seen.has(id)) {
      problems.push(warn('FINDING_DUPLICATE_ID', `${id} appears more than once in this run. The first occurrence is kept.`, row.line));
      return;
    }
    seen.add(id);
    const severity = normaliseSeverity(severityCell);
    if (severityCell !== '' && severity === 'OTHER')
      problems.push(
        note(
          'SEVERITY_UNKNOWN',
          `${id} carries severity "${severityCell}", which is not one of BLOCKER / ADVISORY / ACCEPTED-IN-WRITING. It is counted as neither a blocker nor an advisory.`,
          row.line,
        ),
      );
    const statusCell = plain(cellAt(row, col.status));
    const reproduction = plain(cellAt(row, col.repro));
    const evidence = plain(cellAt(row, col.evidence));
    if (severity === 'BLOCKER' && (col.repro < 0 || col.evidence < 0 || reproduction === '' || evidence === '')) {
      const what = col.repro < 0 || reproduction === '' ? 'reproduction' : 'evidence';
      problems.push(
        warn(
          'FINDING_UNEVIDENCED',
          `${id} is a BLOCKER with no ${what} recorded. templates/qa-report.md makes both columns required — "a finding without both was not verified".`,
          row.line,
        ),
      );
    }
    this.findings.push({
      id,
      severity,
      severityRaw: severityCell !== '' ? severityCell : severity,
      title,
      status: normaliseStatus(statusCell),
      statusRaw: statusCell !== '' ? statusCell : 'open',
      dimension: this.findingDimension,
      reproduction,
      evidence,
      line: row.line,
    });
  }

  private readDimension(row: MdRow, col: DimensionColumns): void {
    const name = plain(cellAt(row, col.name));
    if (name === '' || name.startsWith('[')) return;
    this.dimensions.push({
      name,
      ran: readTick(cellAt(row, col.ran)),
      detail: plain(cellAt(row, col.model)),
      reason: plain(cellAt(row, col.reason)),
    });
  }
}

function parseRun(block: MdSection, read: RunTables, problems: Problem[]): QaRun {
  const n = runNumberOf(block.title) ?? null;
  const shown = n ?? '?';

  // The title is the heading through `plain` already.
  let verdict = firstRuleWord(block.title, VERDICT_WORDS);
  if (verdict == null) {
    const v = read.answer(Ask.Verdict);
    verdict = v != null ? normaliseVerdict(v) : null;
  }
  if (verdict == null) {
    problems.push(
      warn(
        'RUN_NO_VERDICT',
        `Run ${shown} states no verdict in its heading or its summary table. Reading it as ABORTED — correct it in the manual fields if that is wrong.`,
        block.line,
      ),
    );
    verdict = 'ABORTED';
  }

  const findings = read.findings;
  for (const p of read.rowProblems) problems.push(p);

  const open = findings.filter((f) => f.severity === 'BLOCKER' && f.status === 'open');
  const declaredValue = read.answer(Ask.Blockers);
  const blockersDeclared = declaredValue != null ? readInt(declaredValue) : null;
  if (blockersDeclared != null && blockersDeclared !== open.length)
    problems.push(
      warn(
        'BLOCKER_COUNT_MISMATCH',
        `The summary says ${formatCount(blockersDeclared)} open blocker(s); the findings tables carry ${formatCount(open.length)}. The findings win — they are the evidence — but one of the two is wrong.`,
        block.line,
      ),
    );
  if (verdict === 'PASS' && open.length > 0)
    problems.push(
      err(
        'PASS_WITH_BLOCKERS',
        `Run ${shown} says PASS with ${formatCount(open.length)} open blocker(s) (${open.map((f) => f.id).join(', ')}). A PASS with open blockers is not a PASS — the database CHECK pass_means_zero_blockers refuses this row.`,
        block.line,
      ),
    );
  if (verdict === 'BLOCKED' && open.length === 0)
    problems.push(
      warn(
        'BLOCKED_WITHOUT_BLOCKERS',
        `Run ${shown} says BLOCKED but no open BLOCKER finding was parsed. Check the findings tables before archiving.`,
        block.line,
      ),
    );
  const gradeMatch = INTERNAL_FILE.exec(block.raw);
  const internalTestGrade = gradeMatch ? normaliseGrade(gradeMatch[1]) : null;
  if (verdict === 'BOUNCED' && internalTestGrade === 'REAL')
    problems.push(
      note(
        'BOUNCE_WITH_REAL_FLOOR',
        'This run BOUNCED but grades INTERNAL-TEST.md as REAL. A bounce is the missing/hollow/stale case (skills/tr-qa Step 0).',
        block.line,
      ),
    );

  const dimensions = read.dimensions;
  const dateValue = read.answer(Ask.Date);
  const verdictLineMatch = /verdict in one line[:* \t]*([^\n]*)/i.exec(block.raw);
  const verdictLine = verdictLineMatch ? verdictLineMatch[1]!.trim().replace(/\*+$/, '').trim() : null;
  const branchValue = read.answer(Ask.Branch);
  let branch: string | null = null;
  if (branchValue != null) {
    const pieces = plain(branchValue).split(/[\s·|,]+/).filter((p) => p !== '');
    const last = pieces[pieces.length - 1];
    if (last && BRANCH_CHARS.test(last) && last.length < 60) branch = last;
  }
  const commitValue = read.answer(Ask.Commit);
  return {
    runNumber: n,
    runDate: readDate(block.rawTitle) ?? (dateValue != null ? readDate(dateValue) : null),
    verdict,
    verdictLine: verdictLine === '' ? null : verdictLine,
    blockersOpen: open.length,
    blockersDeclared,
    findings,
    dimensions,
    commitSha: commitValue != null ? readSha(commitValue) : null,
    branch,
    project: textOrNull(read.answer(Ask.Project)),
    buildType: textOrNull(read.answer(Ask.BuildType)),
    paymentsMode: textOrNull(read.answer(Ask.PaymentsMode)),
    internalTestGrade,
    raw: block.raw,
    line: block.line,
  };
}

// ---- The whole file -------------------------------------------------------------

function parseBody(markdown: string): ParseResult<QaReportParse> {
  if (isBlank(markdown)) return fail([err('EMPTY', 'This file is empty. There is no run to archive.')]);
  // The sections first: which tables count, and for which run, is known only from them.
  const doc = readDocument(markdown, { sectionsOnly: true });
  const all = doc.sections;
  const runHeads = all.filter((s) => runNumberOf(s.title) !== undefined);
  if (runHeads.length === 0) {
    const problems = [
      err(
        'NO_RUN_BLOCK',
        'No `## Run n — date — **VERDICT**` heading anywhere in this file. templates/qa-report.md opens every run with one, and without it there is no run number, no verdict and no boundary between runs.',
      ),
    ];
    if (all.length > 0)
      problems.push(note('HEADINGS_SEEN', `Headings read instead: ${all.slice(0, 5).map((s) => `"${s.title}"`).join(', ')}.`));
    return fail(problems);
  }
  const shallowest = Math.min(...runHeads.map((s) => s.level));
  const blocks = runHeads.filter((s) => s.level === shallowest);

  const headsOf = groupByLines(
    all,
    blocks.map((b) => ({ from: b.line, to: b.endLine })),
  );
  // A table belongs to the block its header line lies in; tables outside every
  // block are passed over. Tables come in line order, so a block is read
  // into its run as soon as a table past it begins, and its tables' leftovers
  // (the summary record, the ids seen) are not held to the end.
  const perBlock: { run: QaRun; problems: Problem[] }[] = [];
  const aids = new ReportReading();
  let reading: RunTables | null = null;
  const readUpTo = (line: number) => {
    for (let k = perBlock.length; k < blocks.length && blocks[k]!.endLine < line; k = perBlock.length) {
      const problems: Problem[] = [];
      perBlock.push({ run: parseRun(blocks[k]!, reading ?? new RunTables(blocks[k]!, headsOf[k]!, aids), problems), problems });
      reading = null;
    }
  };
  doc.readTables((head) => {
    readUpTo(head.line);
    const k = perBlock.length;
    if (k >= blocks.length || blocks[k]!.line > head.line) return null;
    reading ??= new RunTables(blocks[k]!, headsOf[k]!, aids);
    return reading.take(head);
  });
  readUpTo(Infinity);
  const runs = perBlock.map((p) => p.run);
  const numbers = runs.map((r) => r.runNumber).filter((n): n is number => n != null);
  let latest = runs[0]!;
  const problems: Problem[] = [];
  const ordered = numbers.every((n, i) => i === 0 || n < numbers[i - 1]!);
  if (!ordered) {
    const top = Math.max(...numbers);
    latest = runs.find((r) => r.runNumber === top)!;
  }
  // Only the newest run is archived: an older block's error cannot block it.
  for (const { run, problems: own } of perBlock)
    for (const p of own) problems.push(run === latest || p.severity !== 'error' ? p : { ...p, severity: 'warning' });
  if (!ordered)
    problems.push(
      warn(
        'RUN_ORDER',
        `Run blocks are not newest-first (${numbers.join(', ')}). templates/qa-report.md requires the newest run on top; the highest run number is being treated as the latest.`,
      ),
    );
  if (runs.length > 1)
    problems.push(
      note(
        'MULTI_RUN',
        `${formatCount(runs.length)} runs in this file. Only run ${latest.runNumber ?? '?'} is offered for import — earlier runs already on file are returned unchanged, so re-importing is safe.`,
      ),
    );
  const counts = new Map<number, number>();
  for (const n of numbers) counts.set(n, (counts.get(n) ?? 0) + 1);
  const dupes = [...counts].filter(([, c]) => c > 1).map(([n]) => n);
  if (dupes.length > 0)
    problems.push(
      warn(
        'RUN_NUMBER_DUPLICATE',
        `Run number(s) ${dupes.join(', ')} appear more than once. qa_reports_run_unique allows one row per run number per project.`,
      ),
    );
  if (latest.runNumber == null)
    problems.push(
      warn('RUN_NO_NUMBER', 'The newest run block does not name a run number. The archive will assign the next one (max + 1).', latest.line),
    );
  if (latest.findings.length === 0 && latest.verdict !== 'BOUNCED')
    problems.push(
      note(
        'NO_FINDINGS',
        'No findings tables were read from the newest run. That is a clean sweep — or a findings section this parser could not see.',
        latest.line,
      ),
    );
  return ok({ runs, latest, appendedHistory: runs.length > 1 }, problems);
}

export function parseQaReport(markdown: string): ParseResult<QaReportParse> {
  return guard(() => parseBody(markdown));
}

export function toFindingsPayload(run: QaRun): Record<string, string | null>[] {
  return run.findings.map((f) => ({
    id: f.id,
    dimension: f.dimension,
    severity: f.severity,
    severity_raw: f.severityRaw,
    title: f.title,
    status: f.status,
    reproduction: f.reproduction,
    evidence: f.evidence,
  }));
}

export function toDimensionsPayload(run: QaRun): Record<string, string | boolean>[] {
  return run.dimensions.map((d) => ({ name: d.name, ran: d.ran, detail: d.detail, reason: d.reason }));
}
