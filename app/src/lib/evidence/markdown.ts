// The small markdown reader the evidence parsers share. Every function is
// linear in its input (files up to 2 MiB are read while a screen renders),
// so nothing here uses a pattern that can backtrack over a long line.

export interface SourceLine {
  readonly text: string;
  /** 1-based. */
  readonly line: number;
  /** Inside a fenced code block, the fence lines included. */
  readonly fenced: boolean;
}

export interface MdSection {
  readonly level: number;
  readonly title: string;
  readonly rawTitle: string;
  readonly line: number;
  readonly body: string;
  readonly bodyLine: number;
  readonly raw: string;
}

export interface MdRow {
  readonly cells: readonly string[];
  readonly line: number;
  readonly ragged: boolean;
}

export interface MdTable {
  readonly headers: readonly string[];
  readonly rows: readonly MdRow[];
  readonly line: number;
}

export interface MdTask {
  readonly checked: boolean;
  readonly text: string;
  readonly detail: string;
  readonly line: number;
  readonly indent: number;
}

// ---- Lines and fences ------------------------------------------------------

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

export function scan(text: string): SourceLine[] {
  const raw = text.split('\n');
  const out: SourceLine[] = [];
  let open: string | null = null;
  for (let i = 0; i < raw.length; i += 1) {
    let t = raw[i]!;
    if (t.endsWith('\r')) t = t.slice(0, -1);
    const marker = FENCE.exec(t);
    if (open === null) {
      if (marker) {
        open = marker[1]![0]!;
        out.push({ text: t, line: i + 1, fenced: true });
      } else out.push({ text: t, line: i + 1, fenced: false });
    } else {
      out.push({ text: t, line: i + 1, fenced: true });
      if (marker && marker[1]![0] === open) open = null;
    }
  }
  return out;
}

export function isBlank(text: string | null | undefined): boolean {
  return text == null || text.trim() === '';
}

// ---- Inline markup ---------------------------------------------------------

function dropComments(text: string): string {
  let out = '';
  let from = 0;
  for (;;) {
    const start = text.indexOf('<!--', from);
    if (start < 0) break;
    const end = text.indexOf('-->', start + 4);
    if (end < 0) break; // an unclosed comment is text, and no later one can close
    out += text.slice(from, start) + ' ';
    from = end + 3;
  }
  return out + text.slice(from);
}

// Images become their alternative text and links their text. A bracket
// without a following "(…)" stays as written.
function dropLinks(text: string): string {
  if (text.indexOf('](') < 0) return text;
  let out = '';
  let i = 0;
  while (i < text.length) {
    const open = text.indexOf('[', i);
    if (open < 0) break;
    const close = text.indexOf(']', open + 1);
    if (close < 0) break;
    const inner = text.slice(open + 1, close);
    if (text[close + 1] === '(' && inner.indexOf('[') < 0) {
      const end = text.indexOf(')', close + 2);
      if (end >= 0) {
        const bang = open > i && text[open - 1] === '!' ? 1 : 0;
        out += text.slice(i, open - bang) + inner;
        i = end + 1;
        continue;
      }
    }
    out += text.slice(i, open + 1);
    i = open + 1;
  }
  return out + text.slice(i);
}

const OPEN_BEFORE = (c: string | undefined) => c === undefined || c === '(' || /\s/.test(c);
const CLOSE_AFTER = (c: string | undefined) => c === undefined || /[\s).,;:!?]/.test(c);

// Unwraps an underscore pair around text and leaves every other underscore,
// so NEXT_PUBLIC_URL survives whole.
function unwrapUnderscores(text: string): string {
  if (text.indexOf('_') < 0) return text;
  const n = text.length;
  // nextCloser[i]: the first closing underscore at or after i.
  const nextCloser = new Int32Array(n + 1).fill(-1);
  for (let i = n - 1; i >= 0; i -= 1)
    nextCloser[i] = text[i] === '_' && CLOSE_AFTER(text[i + 1]) ? i : nextCloser[i + 1]!;
  const drop = new Uint8Array(n);
  for (let i = 0; i < n; i += 1) {
    if (text[i] !== '_' || !OPEN_BEFORE(text[i - 1])) continue;
    if (i + 1 >= n || /\s/.test(text[i + 1]!) || text[i + 1] === '_') continue;
    const close = nextCloser[i + 2] ?? -1;
    if (close < 0) continue;
    drop[i] = 1;
    drop[close] = 1;
    i = close;
  }
  let out = '';
  let from = 0;
  for (let i = 0; i < n; i += 1) {
    if (drop[i]) {
      out += text.slice(from, i);
      from = i + 1;
    }
  }
  return out + text.slice(from);
}

const MARKUP_CHARS = /[<\]_`*~\\]/;

/** Inline markup to plain text. */
export function plain(text: string | null | undefined): string {
  if (text == null || text === '') return '';
  // Most cells and titles carry no markup at all; only the white space needs folding then.
  if (!MARKUP_CHARS.test(text)) return text.replace(/\s+/g, ' ').trim();
  let t = dropComments(text);
  t = dropLinks(t);
  t = unwrapUnderscores(t);
  t = t.replace(/[`*~]+/g, '');
  t = t.replace(/\\([|`*_~[\]])/g, '$1');
  return t.replace(/\s+/g, ' ').trim();
}

// ---- Words -----------------------------------------------------------------

function stem(word: string): string {
  if (word.length <= 3) return word;
  if (word.endsWith('ies')) return word.slice(0, -3) + 'y';
  if (word.endsWith('sses')) return word.slice(0, -2);
  if (word.endsWith('ing') && word.length > 5) return word.slice(0, -3);
  if (word.endsWith('ed') && word.length > 4) return word.slice(0, -2);
  if (word.endsWith('s') && !word.endsWith('ss')) return word.slice(0, -1);
  return word;
}

export function tokens(text: string | null | undefined): string[] {
  return plain(text)
    .toLowerCase()
    .split(/[^a-z0-9+]+/)
    .filter((w) => w !== '')
    .map(stem);
}

export function tokenSet(text: string | null | undefined): Set<string> {
  return new Set(tokens(text));
}

// ---- Headings and sections -------------------------------------------------

interface Heading {
  readonly level: number;
  readonly rawTitle: string;
  readonly index: number;
}

function headingOf(l: SourceLine, index: number): Heading | null {
  if (l.fenced) return null;
  const t = l.text;
  let i = 0;
  while (i < 3 && t[i] === ' ') i += 1;
  let level = 0;
  while (t[i + level] === '#') level += 1;
  if (level < 1 || level > 6) return null;
  const after = i + level;
  if (after >= t.length || !/\s/.test(t[after]!)) return null;
  let title = t.slice(after).trim();
  // A closing run of "#" (after white space, or the whole title) is dropped.
  let end = title.length;
  while (end > 0 && title[end - 1] === '#') end -= 1;
  if (end === 0) title = '';
  else if (end < title.length && /\s/.test(title[end - 1]!)) title = title.slice(0, end).trimEnd();
  return { level, rawTitle: title, index };
}

export function isHeadingLine(l: SourceLine): boolean {
  return headingOf(l, 0) !== null;
}

export function sections(lines: readonly SourceLine[]): MdSection[] {
  const heads: Heading[] = [];
  lines.forEach((l, i) => {
    const h = headingOf(l, i);
    if (h) heads.push(h);
  });
  const ends = new Array<number>(heads.length).fill(lines.length);
  const open: number[] = [];
  heads.forEach((h, k) => {
    while (open.length > 0 && heads[open[open.length - 1]!]!.level >= h.level) ends[open.pop()!] = h.index;
    open.push(k);
  });
  return heads.map((h, k) => {
    const bodyLines = lines.slice(h.index + 1, ends[k]).map((l) => l.text);
    const body = bodyLines.join('\n');
    const head = lines[h.index]!;
    return {
      level: h.level,
      title: plain(h.rawTitle),
      rawTitle: h.rawTitle,
      line: head.line,
      body,
      bodyLine: head.line + 1,
      raw: bodyLines.length > 0 ? `${head.text}\n${body}` : head.text,
    };
  });
}

export function findSection(list: readonly MdSection[], pattern: RegExp): MdSection | null {
  return list.find((s) => pattern.test(s.title)) ?? null;
}

// ---- Pipe tables -----------------------------------------------------------

export function splitRow(row: string): string[] {
  let t = row.trim();
  if (t.startsWith('|')) t = t.slice(1);
  if (t.endsWith('|') && !t.endsWith('\\|')) t = t.slice(0, -1);
  const cells: string[] = [];
  let cur = '';
  for (let i = 0; i < t.length; i += 1) {
    const c = t[i]!;
    if (c === '\\' && i + 1 < t.length) {
      cur += t[i + 1] === '|' ? '|' : c + t[i + 1];
      i += 1;
    } else if (c === '|') {
      cells.push(cur.trim());
      cur = '';
    } else cur += c;
  }
  cells.push(cur.trim());
  return cells;
}

const DELIMITER_CELL = /^:?-+:?$/;
function isDelimiterRow(text: string): boolean {
  const t = text.trim();
  if (!(t.includes('|') || t.startsWith('-'))) return false;
  return splitRow(t).every((c) => DELIMITER_CELL.test(c));
}

export function tables(lines: readonly SourceLine[]): MdTable[] {
  const out: MdTable[] = [];
  let i = 0;
  while (i < lines.length - 1) {
    const head = lines[i]!;
    const delim = lines[i + 1]!;
    if (head.fenced || !head.text.includes('|') || delim.fenced || !isDelimiterRow(delim.text)) {
      i += 1;
      continue;
    }
    const headers = splitRow(head.text).map((h) => plain(h));
    const rows: MdRow[] = [];
    let j = i + 2;
    for (; j < lines.length; j += 1) {
      const l = lines[j]!;
      if (l.fenced || !l.text.includes('|') || isBlank(l.text)) break;
      const cells = splitRow(l.text);
      const ragged = cells.length !== headers.length;
      const fitted = cells.slice(0, headers.length);
      while (fitted.length < headers.length) fitted.push('');
      rows.push({ cells: fitted, line: l.line, ragged });
    }
    out.push({ headers, rows, line: head.line });
    i = j;
  }
  return out;
}

export type HeaderTest = RegExp | ((header: string) => boolean);

// A table's headers never change once read, so each test's answer is kept per table.
const columnCache = new WeakMap<MdTable, Map<HeaderTest, number>>();

export function column(table: MdTable, test: HeaderTest): number {
  let known = columnCache.get(table);
  if (!known) columnCache.set(table, (known = new Map()));
  const hit = known.get(test);
  if (hit !== undefined) return hit;
  const f = typeof test === 'function' ? test : (h: string) => test.test(h);
  const index = table.headers.findIndex((h) => f(h.toLowerCase()));
  known.set(test, index);
  return index;
}

export function cell(table: MdTable, row: MdRow, test: HeaderTest): string {
  const i = column(table, test);
  return i < 0 ? '' : (row.cells[i] ?? '');
}

export function isPlaceholderRow(row: MdRow): boolean {
  const t = plain(row.cells.join(' ')).toLowerCase();
  if (t === '') return true;
  const s = t.startsWith('(') ? t.slice(1) : t;
  if (/^(add|your|project-specific)(?![a-z0-9_])/.test(s)) return true;
  if (s.startsWith('…') || s.startsWith('...')) return true;
  const add = t.indexOf('add ');
  return add >= 0 && (t.indexOf('row here', add + 4) >= 0 || t.indexOf('rows here', add + 4) >= 0);
}

// ---- Task lists ------------------------------------------------------------

const TASK = /^(\s*)[-*+]\s+\[([ xX])\]\s*(.*)$/;
const BULLET = /^\s*[-*+]\s+/;

function indentOf(text: string): number {
  let i = 0;
  while (i < text.length && /\s/.test(text[i]!)) i += 1;
  return i;
}

export function tasks(lines: readonly SourceLine[]): MdTask[] {
  const out: MdTask[] = [];
  for (let i = 0; i < lines.length; i += 1) {
    const l = lines[i]!;
    if (l.fenced) continue;
    const m = TASK.exec(l.text);
    if (!m) continue;
    const indent = m[1]!.length;
    const { item, detail } = splitDetail(m[3]!);
    const extra: string[] = [];
    for (let j = i + 1; j < lines.length; j += 1) {
      const c = lines[j]!;
      if (isBlank(c.text)) {
        const next = lines[j + 1];
        if (!next || isBlank(next.text) || (!next.fenced && indentOf(next.text) <= indent)) break;
        continue;
      }
      if (!c.fenced && (isHeadingLine(c) || indentOf(c.text) <= indent)) break;
      const text = plain(c.text.replace(BULLET, ''));
      if (text !== '') extra.push(text);
    }
    out.push({
      checked: m[2] !== ' ',
      text: item,
      detail: [detail, ...extra].filter((d) => d !== '').join(' · '),
      line: l.line,
      indent,
    });
  }
  return out;
}

const SEPARATORS = [/\s[—–]\s/, /\s-\s/, /:\s/];

export function splitDetail(text: string): { item: string; detail: string } {
  let at = -1;
  let len = 0;
  for (const sep of SEPARATORS) {
    const m = sep.exec(text);
    if (m && (at < 0 || m.index < at)) {
      at = m.index;
      len = m[0].length;
    }
  }
  if (at <= 0) return { item: plain(text), detail: '' };
  const detail = plain(text.slice(at + len));
  if (detail === '') return { item: plain(text), detail: '' };
  return { item: plain(text.slice(0, at)), detail };
}

// ---- Small readers ---------------------------------------------------------

const HEX_RUN = /(?<![A-Za-z0-9_])[0-9a-fA-F]{7,40}(?![A-Za-z0-9_])/;

export function readSha(value: string | null | undefined): string | null {
  const m = HEX_RUN.exec(plain(value));
  if (!m || /^[0-9]+$/.test(m[0])) return null;
  return m[0].toLowerCase();
}

export const ISO_DATE = /(?<![A-Za-z0-9_])\d{4}-\d{2}-\d{2}(?![A-Za-z0-9_])/;
const ISO_DATES = new RegExp(ISO_DATE.source, 'g');

export function readDate(value: string | null | undefined): string | null {
  if (value == null) return null;
  return ISO_DATE.exec(value)?.[0] ?? null;
}

export function readDates(value: string | null | undefined): string[] {
  if (value == null) return [];
  return value.match(ISO_DATES) ?? [];
}

export function readInt(value: string | null | undefined): number | null {
  const m = /-?\d+/.exec(plain(value).replace(/[,_]/g, ''));
  return m ? Number.parseInt(m[0], 10) : null;
}

export function readTick(value: string | null | undefined): boolean {
  const t = plain(value).toLowerCase().trim();
  if (t === '') return false;
  if (/^(\[x\]|x|✓|✔|yes|y|done|true|n\/a)(?![a-z0-9_])/.test(t)) return true;
  return t.includes('[x]');
}

/** A two-column table as a record: keys lower case through `plain`, values verbatim, first occurrence wins. */
export function keyValues(table: MdTable): Map<string, string> {
  const out = new Map<string, string>();
  const put = (k: string, v: string) => {
    const key = plain(k).toLowerCase();
    if (!out.has(key)) out.set(key, v);
  };
  if (table.headers.length >= 2 && table.headers[0] !== '' && table.headers[1] !== '')
    put(table.headers[0]!, table.headers[1]!);
  for (const row of table.rows) if ((row.cells[0] ?? '') !== '') put(row.cells[0]!, row.cells[1] ?? '');
  return out;
}

export function mergeRecords(records: readonly Map<string, string>[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const r of records) for (const [k, v] of r) if (!out.has(k)) out.set(k, v);
  return out;
}

export function lookup(record: ReadonlyMap<string, string>, pattern: HeaderTest): string | null {
  const f = typeof pattern === 'function' ? pattern : (k: string) => pattern.test(k);
  for (const [k, v] of record) if (f(k)) return v;
  return null;
}
