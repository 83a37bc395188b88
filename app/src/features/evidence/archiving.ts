// What an evidence import writes and what it says it will write: the payload
// of each kind from its parse, the consequence sentences, and the wording of
// problems and refusals. Shared by the import dialog and the QA panel.
import {
  bySeverity,
  toDimensionsPayload,
  toEnvTablePayload,
  toFindingsPayload,
  toItemsPayload,
  type EvidenceParse,
  type InternalTestParse,
  type Problem,
  type QaRun,
  type ReleaseHandoffParse,
} from '@/lib/evidence';
import type { InternalTestPayload, QaReportPayload, ReleaseHandoffPayload } from '@/lib/data';
import { counted, formatCount } from '@/lib/format';
import type { JsonObject } from '@/lib/supabase';
import type { EvidenceLanes } from './useEvidence';
import { nextRunNumber, nextVersion } from './useEvidence';

export function internalTestPayload(parse: InternalTestParse): InternalTestPayload {
  return {
    items: toItemsPayload(parse),
    commitSha: parse.commitSha,
    branch: parse.branch,
    ...(parse.runNumber !== null ? { runNumber: parse.runNumber } : {}),
  };
}

/** The newest run of a QA-REPORT.md as the store takes it; the run's own grade rides along when it states one. */
export function qaReportPayload(run: QaRun): QaReportPayload {
  return {
    verdict: run.verdict,
    blockersOpen: run.blockersOpen,
    verdictLine: run.verdictLine,
    runDate: run.runDate,
    findings: toFindingsPayload(run) as JsonObject[],
    dimensions: toDimensionsPayload(run) as JsonObject[],
    commitSha: run.commitSha,
    branch: run.branch,
    ...(run.runNumber !== null ? { runNumber: run.runNumber } : {}),
    ...(run.internalTestGrade !== null ? { internalTestGrade: run.internalTestGrade } : {}),
  };
}

export function releaseHandoffPayload(parse: ReleaseHandoffParse): ReleaseHandoffPayload {
  return {
    envTable: toEnvTablePayload(parse) as JsonObject[],
    ...(parse.version !== null ? { version: parse.version } : {}),
  };
}

/** "This will archive as QA run {n}, verdict {v}, {k} open blocker(s)." */
export function qaArchiveSentence(n: number, run: QaRun): string {
  return `This will archive as QA run ${n}, verdict ${run.verdict}, ${counted(run.blockersOpen, 'open blocker', 'open blockers')}.`;
}

export const NOTHING_SAVED = 'Nothing has been saved yet.';

/** What the confirm step will write, read against the archive as it stands. */
export function consequenceSentence(parse: EvidenceParse, lanes: EvidenceLanes | undefined): string {
  if (!lanes) return NOTHING_SAVED;
  switch (parse.kind) {
    case 'internal_test': {
      const stated = parse.value.runNumber;
      if (stated !== null && lanes.internalTests.some((r) => r.run_number === stated))
        return `Run ${stated} is already archived on this project — importing it again changes nothing.`;
      return `This will archive as internal test run ${stated ?? nextRunNumber(lanes.internalTests)}.`;
    }
    case 'qa_report': {
      const run = parse.value.latest;
      const stated = run.runNumber;
      if (stated !== null && lanes.qaReports.some((r) => r.run_number === stated))
        return `Run ${stated} is already archived — importing it again changes nothing.`;
      const earlier = parse.value.runs.length - 1;
      const tail =
        earlier > 0
          ? ` The file's ${counted(earlier, 'earlier run is', 'earlier runs are')} not imported.`
          : '';
      return qaArchiveSentence(stated ?? nextRunNumber(lanes.qaReports), run) + tail;
    }
    case 'release_handoff': {
      const stated = parse.value.version;
      if (stated !== null && lanes.releaseHandoffs.some((r) => r.version === stated))
        return `Pack v${stated} is already archived — importing it again changes nothing.`;
      return `This will archive as release handoff v${stated ?? nextVersion(lanes.releaseHandoffs)}, at status IMPORTED. Submitting it is a separate, deliberate act.`;
    }
  }
}

/** The parser notes' count line. */
export function problemSummary(problems: readonly Problem[]): string {
  const errors = bySeverity(problems, 'error').length;
  const warnings = bySeverity(problems, 'warning').length;
  const notes = bySeverity(problems, 'note').length;
  const parts = [
    errors > 0 ? counted(errors, 'refusal', 'refusals') : '',
    warnings > 0 ? `${formatCount(warnings)} to check` : '',
    notes > 0 ? counted(notes, 'note', 'notes') : '',
  ].filter((p) => p !== '');
  return parts.length > 0 ? parts.join(' · ') : 'nothing to report';
}

/** A refusal's own sentence, or the fallback when it has none. */
export function refusalText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  return fallback;
}
