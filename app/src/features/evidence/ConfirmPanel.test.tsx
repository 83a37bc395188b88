import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { parseEvidence, type EvidenceParse } from '@/lib/evidence';
import { ConfirmPanel } from './ConfirmPanel';

function parsed(kind: EvidenceParse['kind'], text: string) {
  const result = parseEvidence(kind, text);
  if (!result.ok) throw new Error(result.problems.map((p) => p.message).join(' '));
  return result;
}

function showConfirm(kind: EvidenceParse['kind'], text: string) {
  const { value, problems } = parsed(kind, text);
  return render(<ConfirmPanel parse={value} problems={problems} consequence="This will archive." previousQaRun={null} />);
}

const rowOf = (label: string) => screen.getByText(label, { exact: false }).closest('tr')!;

describe('ConfirmPanel floor items', () => {
  it('says where an item was read from only when the file words it differently', () => {
    showConfirm(
      'internal_test',
      [
        '# Internal test',
        '',
        '| Field | Value |',
        '|---|---|',
        '| Commit | a1b2c3d4e5f6 |',
        '',
        '- [x] build + tsc + preflight green — `npm run build` clean',
        '- [x] Every Form exercised, including bad input. — every field refused bad input',
        '- [x] Lighthouse local sanity run — mobile 91',
      ].join('\n'),
    );
    expect(rowOf('build + tsc + preflight green').textContent).not.toContain('read from');
    // Case and punctuation alone are not other words.
    expect(rowOf('Every form exercised, including bad input').textContent).not.toContain('read from');
    expect(rowOf('Local Lighthouse sanity run').textContent).toContain('read from “Lighthouse local sanity run”');
  });
});
