// The three kinds of evidence file the parsers read: their keys, labels and
// the names the files go by.

export const EVIDENCE_KINDS = ['internal_test', 'qa_report', 'release_handoff'] as const;
export type EvidenceKind = (typeof EVIDENCE_KINDS)[number];
export const EVIDENCE_LABELS: Readonly<Record<EvidenceKind, string>> = {
  internal_test: 'Internal test',
  qa_report: 'QA report',
  release_handoff: 'Release handoff',
};
export const EVIDENCE_FILENAMES: Readonly<Record<EvidenceKind, string>> = {
  internal_test: 'INTERNAL-TEST.md',
  qa_report: 'QA-REPORT.md',
  release_handoff: 'RELEASE-HANDOFF.md',
};
