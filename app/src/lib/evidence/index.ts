// The evidence module: three markdown parsers over one frame. Pure: text in, values out.
import { fail, type EvidenceKind, type EvidenceParse, type ParseResult } from './contract';
import { parseInternalTest } from './parseInternalTest';
import { parseQaReport } from './parseQaReport';
import { parseReleaseHandoff } from './parseReleaseHandoff';

export * from './contract';
export * from './markdown';
export * from './floor';
export * from './detect';
export * from './delta';
export * from './parseInternalTest';
export * from './parseQaReport';
export * from './parseReleaseHandoff';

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
