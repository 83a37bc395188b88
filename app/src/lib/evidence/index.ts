// The evidence module: three markdown parsers over one frame. Pure: text in, values out.
import type { EvidenceKind } from './contract';
import { parseInternalTest, type InternalTestParse } from './parseInternalTest';
import { parseQaReport, type QaReportParse } from './parseQaReport';
import { parseReleaseHandoff, type ReleaseHandoffParse } from './parseReleaseHandoff';
import { fail, type ParseResult } from './result';

export * from './result';
export * from './contract';
export * from './markdown';
export * from './floor';
export * from './detect';
export * from './delta';
export * from './parseInternalTest';
export * from './parseQaReport';
export * from './parseReleaseHandoff';

export type EvidenceParse =
  | { readonly kind: 'internal_test'; readonly value: InternalTestParse }
  | { readonly kind: 'qa_report'; readonly value: QaReportParse }
  | { readonly kind: 'release_handoff'; readonly value: ReleaseHandoffParse };

export function parseEvidence(kind: EvidenceKind, markdown: string): ParseResult<EvidenceParse> {
  switch (kind) {
    case 'internal_test': {
      const r = parseInternalTest(markdown);
      return r.ok ? { ok: true, value: { kind, value: r.value }, problems: r.problems } : r;
    }
    case 'qa_report': {
      const r = parseQaReport(markdown);
      return r.ok ? { ok: true, value: { kind, value: r.value }, problems: r.problems } : r;
    }
    case 'release_handoff': {
      const r = parseReleaseHandoff(markdown);
      return r.ok ? { ok: true, value: { kind, value: r.value }, problems: r.problems } : r;
    }
    default:
      return fail();
  }
}
