// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { classifyDiffLine, diffStat, parseUnifiedDiff } from './diff';

describe('diff lines', () => {
  it.each([
    ['@@ -1,2 +1,2 @@', 'hunk'],
    ['+++ b/x', 'meta'],
    ['--- a/x', 'meta'],
    ['\\ No newline at end of file', 'meta'],
    ['diff --git a/x b/x', 'meta'],
    ['index 123..456 100644', 'meta'],
    ['new file mode 100644', 'meta'],
    ['rename from a', 'meta'],
    ['Binary files a/x and b/x differ', 'meta'],
    ['+added', 'add'],
    ['-removed', 'del'],
    [' context', 'context'],
    ['', 'context'],
  ])('%j is %s', (line, kind) => {
    expect(classifyDiffLine(line)).toBe(kind);
  });

  it('splits on newlines, drops one trailing empty element and keeps interior blanks', () => {
    expect(parseUnifiedDiff('')).toEqual([]);
    const lines = parseUnifiedDiff('@@ -1 +1 @@\n-old\n+new\n');
    expect(lines.map((l) => l.kind)).toEqual(['hunk', 'del', 'add']);
    expect(diffStat(lines)).toEqual({ additions: 1, deletions: 1 });
    expect(parseUnifiedDiff(' a\n\n b\n\n').map((l) => l.text)).toEqual([' a', '', ' b', '']);
  });
});
