// Which of the three evidence files a text is: its name first, then its structure.
import { EVIDENCE_FILENAMES, EVIDENCE_KINDS, type EvidenceKind } from './contract';
import { plain, readDocument } from './markdown';

export interface KindGuess {
  readonly kind: EvidenceKind | null;
  readonly confidence: 'filename' | 'content' | 'weak' | 'none';
  readonly reason: string;
}

const INTERNAL_FILE = /internal[- ]test\.md/i;
const RUN_DIGIT = /^run\s*\d/;

function nameHint(name: string | undefined): EvidenceKind | null {
  if (!name) return null;
  const n = name.toLowerCase();
  if (/internal[-_ ]?test/.test(n)) return 'internal_test';
  if (/qa[-_ ]?report/.test(n)) return 'qa_report';
  if (/release[-_ ]?handoff|handoff[-_ ]?pack/.test(n)) return 'release_handoff';
  return null;
}

function scores(markdown: string): Record<EvidenceKind, number> {
  const doc = readDocument(markdown);
  const headings = doc.sections.map((s) => s.title.toLowerCase());
  const headerRows = doc.tables.map((t) => t.headers.join(' ').toLowerCase());
  const body = plain(markdown).toLowerCase();
  const runHeading = headings.some((h) => RUN_DIGIT.test(h));

  let qa = 0;
  if (runHeading) qa += 5;
  if (/\b(pass|blocked|bounced|aborted)\b/.test(body) && body.includes('verdict')) qa += 2;
  if (headerRows.some((h) => h.includes('severity') && (h.includes('repro') || h.includes('evidence')))) qa += 3;
  if (body.includes('open blockers')) qa += 2;

  let handoff = 0;
  if (headerRows.some((h) => h.includes('preview') && h.includes('production'))) handoff += 5;
  if (/(?<![a-z0-9_])(next_public_|vite_)/i.test(markdown)) handoff += 2;
  if (headings.some((h) => h.includes('runbook') || h.includes('rollback'))) handoff += 3;
  if (body.includes('rotate at launch')) handoff += 2;

  let internal = 0;
  if (doc.tasks.length >= 4) internal += 2;
  if (INTERNAL_FILE.test(markdown) && !runHeading) internal += 2;
  if (/floor|preflight|incognito|lighthouse/i.test(markdown)) internal += 2;
  if (headings.some((h) => h.includes('internal test'))) internal += 4;

  return { internal_test: internal, qa_report: qa, release_handoff: handoff };
}

export function detectEvidenceKind(markdown: string, fileName?: string): KindGuess {
  const score = scores(markdown);
  const ranked = [...EVIDENCE_KINDS].sort((a, b) => score[b] - score[a]);
  const top = ranked[0]!;
  const hint = nameHint(fileName);
  if (hint) {
    const file = EVIDENCE_FILENAMES[hint];
    const agrees = top === hint && score[top] > 0;
    return {
      kind: hint,
      confidence: 'filename',
      reason: agrees
        ? `The file is named like ${file}, and its contents match.`
        : `The file is named like ${file}. Its contents do not obviously agree — check the type before importing.`,
    };
  }
  if (score[top] === 0)
    return {
      kind: null,
      confidence: 'none',
      reason: 'Nothing in this text identifies it as one of the three. Choose the type yourself.',
    };
  const file = EVIDENCE_FILENAMES[top];
  const runnerUp = score[ranked[1]!];
  if (score[top] >= 5 && score[top] > 2 * runnerUp)
    return { kind: top, confidence: 'content', reason: `Read as ${file} from its structure.` };
  return {
    kind: top,
    confidence: 'weak',
    reason: `Best guess: ${file}. The structure is not decisive — check the type before importing.`,
  };
}
