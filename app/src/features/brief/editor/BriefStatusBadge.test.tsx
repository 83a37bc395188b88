import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { BriefStatusBadge } from './BriefStatusBadge';

describe('BriefStatusBadge', () => {
  it.each([
    ['draft', 'Draft', 'neutral'],
    ['signed', 'Signed', 'ok'],
    ['amended', 'Amended', 'warn'],
  ] as const)('%s reads %s in the %s tone, announced as a brief status', (status, label, tone) => {
    const { container } = render(<BriefStatusBadge status={status} />);
    expect(container.textContent).toBe(`Brief status: ${label}`);
    expect(screen.getByText(label).closest('span')!.className).toMatch(tone === 'neutral' ? /neutral|fg/ : new RegExp(tone));
  });
});
