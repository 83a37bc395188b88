// Classifies the lines of a unified diff for colouring.
export type DiffLineKind = 'add' | 'del' | 'context' | 'hunk' | 'meta';

export interface DiffLine {
  kind: DiffLineKind;
  text: string;
}

export interface DiffStat {
  additions: number;
  deletions: number;
}

const META_PREFIXES = [
  'diff --git',
  'index ',
  'new file',
  'deleted file',
  'old mode',
  'new mode',
  'rename ',
  'copy ',
  'similarity ',
  'dissimilarity ',
  'GIT binary patch',
  'Binary files',
];

export function classifyDiffLine(line: string): DiffLineKind {
  if (line.startsWith('@@')) return 'hunk';
  if (line.startsWith('+++') || line.startsWith('---')) return 'meta';
  if (line.startsWith('\\')) return 'meta';
  if (META_PREFIXES.some((p) => line.startsWith(p))) return 'meta';
  if (line.startsWith('+')) return 'add';
  if (line.startsWith('-')) return 'del';
  return 'context';
}

export function parseUnifiedDiff(text: string): DiffLine[] {
  if (text === '') return [];
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines.map((line) => ({ kind: classifyDiffLine(line), text: line }));
}

export function diffStat(lines: readonly DiffLine[]): DiffStat {
  let additions = 0;
  let deletions = 0;
  for (const l of lines) {
    if (l.kind === 'add') additions += 1;
    else if (l.kind === 'del') deletions += 1;
  }
  return { additions, deletions };
}
