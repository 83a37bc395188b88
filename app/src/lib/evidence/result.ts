// What every evidence parser answers: problems, results, and the one guard
// that keeps a parser from ever throwing.

export type ProblemSeverity = 'error' | 'warning' | 'note';

export interface Problem {
  /** A stable upper-case token, compared by equality, never by its prose. */
  readonly code: string;
  readonly severity: ProblemSeverity;
  readonly message: string;
  /** 1-based line in the source. */
  readonly line?: number;
}

export interface ParseSuccess<T> {
  readonly ok: true;
  readonly value: T;
  readonly problems: readonly Problem[];
}
export interface ParseFailure {
  readonly ok: false;
  readonly problems: readonly Problem[];
}
export type ParseResult<T> = ParseSuccess<T> | ParseFailure;

export function problem(code: string, severity: ProblemSeverity, message: string, line?: number): Problem {
  return line === undefined ? { code, severity, message } : { code, severity, message, line };
}
export const err = (code: string, message: string, line?: number) => problem(code, 'error', message, line);
export const warn = (code: string, message: string, line?: number) => problem(code, 'warning', message, line);
export const note = (code: string, message: string, line?: number) => problem(code, 'note', message, line);

export function ok<T>(value: T, problems: readonly Problem[] = []): ParseSuccess<T> {
  return { ok: true, value, problems };
}
export function fail(problems: readonly Problem[] = []): ParseFailure {
  return {
    ok: false,
    problems: problems.length > 0 ? problems : [err('UNPARSEABLE', 'The parser refused this document but did not say why.')],
  };
}

export const hasErrors = (problems: readonly Problem[]) => problems.some((p) => p.severity === 'error');
export const bySeverity = (problems: readonly Problem[], severity: ProblemSeverity) =>
  problems.filter((p) => p.severity === severity);

const RANK: Record<ProblemSeverity, number> = { error: 0, warning: 1, note: 2 };
/** A copy ordered error, warning, note; equal severities keep their order. */
export function sortProblems(problems: readonly Problem[]): Problem[] {
  return problems
    .map((p, i) => [p, i] as const)
    .sort((a, b) => RANK[a[0].severity] - RANK[b[0].severity] || a[1] - b[1])
    .map(([p]) => p);
}

/** Runs a parser body; any exception becomes the single error PARSER_CRASH. */
export function guard<T>(body: () => ParseResult<T>): ParseResult<T> {
  try {
    return body();
  } catch (e) {
    let detail: string;
    try {
      detail = e instanceof Error ? e.message : String(e);
    } catch {
      detail = 'unprintable error';
    }
    return fail([
      err(
        'PARSER_CRASH',
        `The parser hit an internal error on this file (${detail}). Archive it with the manual fields — the markdown is stored verbatim either way.`,
      ),
    ]);
  }
}
