// RELEASE-HANDOFF.md: the pack a developer hands the release manager. The
// parser only reads; the one rule beyond transcription is that every
// client-bundle variable must be confirmed non-sensitive.
import { formatCount } from '@/lib/format';
import { err, fail, guard, note, ok, warn, type ParseResult, type Problem } from './result';
import {
  cellAt,
  column,
  findSection,
  groupByLines,
  isBlank,
  isPlaceholderRow,
  plain,
  readDocument,
  readTick,
  sectionLines,
  type MdDocument,
  type MdSection,
  type MdTableHead,
  type TableTaker,
} from './markdown';

export const PUBLIC_ENV_PREFIXES = ['NEXT_PUBLIC_', 'VITE_'] as const;

export function isPublicEnvName(name: string): boolean {
  const n = name.toUpperCase();
  return PUBLIC_ENV_PREFIXES.some((p) => n.startsWith(p));
}

export interface EnvRow {
  readonly name: string;
  readonly purpose: string;
  readonly source: string;
  readonly preview: boolean;
  readonly production: boolean;
  readonly rotate: string;
  readonly isPublic: boolean;
  readonly confirmedNonSensitive: boolean;
  readonly line: number;
  readonly ragged: boolean;
}

export interface HandoffCheck {
  readonly text: string;
  readonly checked: boolean;
  readonly line: number;
}

export interface HandoffWarning {
  readonly code: string;
  readonly message: string;
  readonly rows: readonly EnvRow[];
}

export interface ReleaseHandoffParse {
  readonly version: number | null;
  readonly envTable: readonly EnvRow[];
  readonly publicUnconfirmed: readonly EnvRow[];
  readonly nextPublicCheck: boolean | null;
  readonly runbookPresent: boolean;
  readonly runbookSteps: readonly string[];
  readonly dnsPresent: boolean;
  readonly dnsChecks: readonly HandoffCheck[];
  readonly rollbackPresent: boolean;
  readonly rollbackTarget: string | null;
  readonly rollbackNotUndone: readonly string[];
  readonly prodChecks: readonly HandoffCheck[];
  readonly attachments: readonly HandoffCheck[];
  readonly warnings: readonly HandoffWarning[];
}

const NAME_COL = (h: string) => h === 'name' || /variable|env/.test(h) || /var(?![a-z0-9_])/.test(h);
const PREVIEW_COL = /preview/;
const PRODUCTION_COL = (h: string) => h.includes('production') || /prod(?![a-z0-9_])/.test(h);
const SOURCE_COL = /value|source|comes from/;
const PURPOSE_COL = /what it does|purpose|does/;
const ROTATE_COL = /rotate|launch/;
const CONFIRM_COL = /confirm|sensitive|non.?sensitive/;
const CONFIRM_BOX = /next_public|client bundle|confirmed non.?sensitive/i;
const ENV_NAME = /^[A-Z][A-Z0-9_]{2,}$/;
const DNS = /(?<![A-Za-z0-9_])dns(?![A-Za-z0-9_])|domain|cname|a record/i;
const STEP = /^ {0,3}\d+[.)]\s+(.*)$/;
const INLINE_BOX = /\[([ xX])\]([^·\n]*)/g;

const isEnvTable = (head: MdTableHead) =>
  [NAME_COL, PREVIEW_COL, PRODUCTION_COL, SOURCE_COL].filter((c) => column(head, c) >= 0).length >= 2;

// Where a row's confirmation comes from when the table has no column for it:
// the document-wide box, known only once the whole file is read.
const FROM_THE_BOX = -1;

// The env table is the first table that reads as one. Its rows become env rows
// as the reader meets them, so the file's other rows are never split and no
// table of cells is held beside the rows it becomes.
class EnvTableReader {
  head: MdTableHead | null = null;
  readonly rows: { -readonly [K in keyof EnvRow]: EnvRow[K] }[] = [];
  readonly notes: Problem[] = [];
  private confirmCol = FROM_THE_BOX;

  readonly take: TableTaker = (head) => {
    if (this.head || !isEnvTable(head)) return null;
    this.head = head;
    const nameCol = column(head, NAME_COL);
    this.confirmCol = column(head, CONFIRM_COL);
    const [purposeCol, sourceCol, previewCol, productionCol, rotateCol] = [PURPOSE_COL, SOURCE_COL, PREVIEW_COL, PRODUCTION_COL, ROTATE_COL].map(
      (test) => column(head, test),
    ) as [number, number, number, number, number];
    return (row) => {
      if (isPlaceholderRow(row)) return;
      const rawName = plain(row.cells[nameCol >= 0 ? nameCol : 0]);
      const name = rawName.replace(/\s+/g, '');
      if (name === '') return;
      if (!ENV_NAME.test(name))
        this.notes.push(
          note(
            'ENV_NAME_ODD',
            `"${rawName}" is in the NAME column but does not look like an environment variable. It is kept as a row so nothing is lost.`,
            row.line,
          ),
        );
      if (row.ragged)
        this.notes.push(
          note('ENV_ROW_RAGGED', `The row for ${name} has a different number of cells than the header. Missing cells were read as blank.`, row.line),
        );
      this.rows.push({
        name,
        purpose: plain(cellAt(row, purposeCol)),
        source: plain(cellAt(row, sourceCol)),
        preview: readTick(cellAt(row, previewCol)),
        production: readTick(cellAt(row, productionCol)),
        rotate: plain(cellAt(row, rotateCol)),
        isPublic: isPublicEnvName(name),
        confirmedNonSensitive: this.confirmCol !== FROM_THE_BOX && readTick(cellAt(row, this.confirmCol)),
        line: row.line,
        ragged: row.ragged,
      });
    };
  };

  /** The rows, those without a confirmation column of their own confirmed by the box. */
  finish(box: boolean | null): EnvRow[] {
    if (this.confirmCol === FROM_THE_BOX && box) for (const r of this.rows) r.confirmedNonSensitive = true;
    return this.rows;
  }
}

function restAfter(section: MdSection, phrase: RegExp): string | null {
  const m = phrase.exec(section.raw);
  if (!m) return null;
  return plain(m[1]!);
}

function checksOf(doc: MdDocument, s: MdSection | null): HandoffCheck[] {
  if (!s) return [];
  const [own] = groupByLines(doc.tasks, [{ from: s.line + 1, to: s.endLine }]);
  return own!
    .filter((t) => t.text !== '')
    .map((t) => ({ text: t.detail !== '' ? `${t.text} — ${t.detail}` : t.text, checked: t.checked, line: t.line - s.line }));
}

function versionOf(markdown: string, doc: MdDocument): number | null {
  const positive = (m: RegExpExecArray | null) => {
    const n = m ? Number.parseInt(m[1]!, 10) : NaN;
    return n > 0 ? n : null;
  };
  const pack = positive(/pack version\s*(?:[:=]\s*)?v?(\d+)/i.exec(markdown));
  if (pack) return pack;
  // Heading lines are the sections' first lines.
  for (const s of doc.sections) {
    const n = positive(/(?<![A-Za-z0-9_])v(\d+)(?![A-Za-z0-9_])/i.exec(doc.lineText(s.line - 1)));
    if (n) return n;
  }
  return (
    positive(/(?<![A-Za-z0-9_])version\s*[:=]\s*v?(\d+)/i.exec(markdown)) ??
    positive(/(?<![A-Za-z0-9_])handoff\s+v(\d+)(?![A-Za-z0-9_])/i.exec(markdown))
  );
}

function parseBody(markdown: string): ParseResult<ReleaseHandoffParse> {
  if (isBlank(markdown)) return fail([err('EMPTY', 'This file is empty. There is no pack to archive.')]);
  const env = new EnvTableReader();
  const doc = readDocument(markdown, { takeTables: env.take });
  const allSections = doc.sections;
  const allTasks = doc.tasks;

  const box = allTasks.find((t) => CONFIRM_BOX.test(`${t.text} ${t.detail}`));
  const nextPublicCheck = box ? box.checked : null;

  const rowNotes = env.notes;
  const envTable = env.finish(nextPublicCheck);
  const table = env.head;

  const runbook = findSection(allSections, /runbook|deploy steps|deployment/i);
  const rollback = findSection(allSections, /rollback|revert/i);
  const prodOnly = findSection(allSections, /prod-?only|production check|release manager/i);
  const attachmentsSection = findSection(allSections, /attachment/i);

  const runbookSteps: string[] = [];
  if (runbook)
    for (const l of sectionLines(doc, runbook, false)) {
      if (l.fenced) continue;
      const m = STEP.exec(l.text);
      if (m) {
        const t = plain(m[1]);
        if (t !== '') runbookSteps.push(t);
      }
    }
  const runbookPresent = runbook != null && runbookSteps.length > 0;

  const dnsSection = allSections.find((s) => DNS.test(s.title)) ?? null;
  const dnsSource = dnsSection ? sectionLines(doc, dnsSection, true) : runbook ? sectionLines(doc, runbook, true) : [];
  const dnsLines = dnsSource.filter((l) => !l.fenced && DNS.test(l.text));
  const dnsChecks: HandoffCheck[] = [];
  for (const l of dnsLines)
    for (const m of l.text.matchAll(INLINE_BOX)) {
      const text = plain(m[2]);
      if (text !== '') dnsChecks.push({ text, checked: m[1] !== ' ', line: l.line });
    }
  const dnsPresent = dnsSection != null || dnsLines.length > 0;

  let rollbackTarget: string | null = null;
  let rollbackNotUndone: string[] = [];
  if (rollback) {
    const target = restAfter(rollback, /instant rollback target[:* \t]*([^\n]*)/i);
    rollbackTarget = target == null || target === '' || (target.startsWith('[') && target.endsWith(']')) ? null : target;
    const notUndone = restAfter(rollback, /rollback does not undo[:* \t]*([^\n]*)/i);
    if (notUndone != null && !(notUndone.startsWith('[') && notUndone.endsWith(']')))
      rollbackNotUndone = notUndone
        .split(/[,;·]\s*/)
        .map((p) => p.trim().replace(/\.$/, ''))
        .filter((p) => p !== '');
  }
  const rollbackPresent = rollback != null;

  const anchors = [
    [envTable.length > 0, 'the env var table'],
    [runbookPresent, 'the deploy runbook'],
    [rollbackPresent, 'the rollback section'],
  ] as const;
  const found = anchors.filter(([has]) => has);
  if (found.length < 2) {
    const problems = [
      err(
        'NOT_A_HANDOFF',
        `A release handoff pack carries an env var table, a deploy runbook and a rollback section (templates/release-handoff.md). This file has ${found.length === 0 ? 'none of them' : `only ${found[0]![1]}`}.`,
      ),
    ];
    if (table && envTable.length === 0)
      problems.push(
        note('ENV_TABLE_EMPTY', `A table that looks like the env var table was found at line ${table.line}, but no rows could be read from it.`, table.line),
      );
    return fail(problems);
  }

  const problems: Problem[] = [...rowNotes];
  const warnings: HandoffWarning[] = [];
  const publicUnconfirmed = envTable.filter((r) => r.isPublic && !r.confirmedNonSensitive);
  if (publicUnconfirmed.length > 0) {
    const boxSentence =
      nextPublicCheck == null
        ? 'The template’s "NEXT_PUBLIC_ check" box is not in this file at all.'
        : nextPublicCheck === false
          ? 'The "NEXT_PUBLIC_ check" box is unticked.'
          : 'The "NEXT_PUBLIC_ check" box is ticked, but the table’s own confirmation column leaves these unconfirmed.';
    const message = `${formatCount(publicUnconfirmed.length)} client-bundle variable(s) are not confirmed non-sensitive: ${publicUnconfirmed.map((r) => r.name).join(', ')}. Everything with a NEXT_PUBLIC_ or VITE_ prefix is compiled into the JavaScript every visitor downloads (docs/08, Secrets & env). ${boxSentence} The app does not edit the file — confirm each value in the repo, then re-import.`;
    problems.push(warn('PUBLIC_ENV_UNCONFIRMED', message, publicUnconfirmed[0]!.line));
    warnings.push({ code: 'PUBLIC_ENV_UNCONFIRMED', message, rows: publicUnconfirmed });
  }
  const notBoth = envTable.filter((r) => !(r.preview && r.production));
  if (notBoth.length > 0) {
    const message = `${formatCount(notBoth.length)} row(s) are not ticked in both Preview and Production: ${notBoth.map((r) => r.name).join(', ')}. The template requires both, or an explicit N/A with why.`;
    problems.push(warn('ENV_NOT_SET_BOTH', message, notBoth[0]!.line));
    warnings.push({ code: 'ENV_NOT_SET_BOTH', message, rows: notBoth });
  }
  const rotating = envTable.filter((r) => /^(y|rotate)/i.test(r.rotate));
  if (rotating.length > 0)
    problems.push(
      note(
        'ENV_ROTATE_AT_LAUNCH',
        `${formatCount(rotating.length)} secret(s) rotate at launch: ${rotating.map((r) => r.name).join(', ')}. docs/08's sequence is wipe test data → rotate → deploy → test payment → go live.`,
      ),
    );
  if (envTable.length === 0)
    problems.push(
      warn(
        'NO_ENV_TABLE',
        'No env var table could be read. The pack is archived, but the Release Manager has nothing to fill in the hosting dashboard from.',
      ),
    );
  if (!runbookPresent) problems.push(warn('NO_RUNBOOK', 'No numbered deploy runbook found. The template carries ten ordered steps.'));
  if (!dnsPresent)
    problems.push(warn('NO_DNS', 'No domain / DNS block found — A/CNAME records, HTTPS certificate, and the production origin.'));
  if (!rollbackPresent)
    problems.push(warn('NO_ROLLBACK', 'No rollback section found. "Code reverts; state does not" is the note this pack exists to carry.'));
  else if (rollbackTarget == null)
    problems.push(
      warn(
        'NO_ROLLBACK_TARGET',
        'The rollback section names no instant-rollback target. The template asks for the prior deployment URL, written down *before* deploying.',
        rollback!.line,
      ),
    );
  const version = versionOf(markdown, doc);
  if (version == null) problems.push(note('NO_VERSION', 'No pack version stated. The archive assigns the next one (max + 1).'));
  const prodChecks = checksOf(doc, prodOnly);
  const attachments = checksOf(doc, attachmentsSection);
  const unticked = attachments.filter((a) => !a.checked);
  if (unticked.length > 0)
    problems.push(
      note('ATTACHMENTS_UNTICKED', `${formatCount(unticked.length)} attachment box(es) unticked: ${unticked.map((a) => a.text.slice(0, 40)).join('; ')}.`),
    );

  return ok(
    {
      version,
      envTable,
      publicUnconfirmed,
      nextPublicCheck,
      runbookPresent,
      runbookSteps,
      dnsPresent,
      dnsChecks,
      rollbackPresent,
      rollbackTarget,
      rollbackNotUndone,
      prodChecks,
      attachments,
      warnings,
    },
    problems,
  );
}

export function parseReleaseHandoff(markdown: string): ParseResult<ReleaseHandoffParse> {
  return guard(() => parseBody(markdown));
}

export function toEnvTablePayload(parse: ReleaseHandoffParse): Record<string, string | boolean>[] {
  return parse.envTable.map((r) => ({
    name: r.name,
    purpose: r.purpose,
    source: r.source,
    preview: r.preview,
    production: r.production,
    rotate: r.rotate,
    confirmed_non_sensitive: r.confirmedNonSensitive,
    is_public: r.isPublic,
  }));
}
