import { beforeEach, describe, expect, it } from 'vitest';
import type { Actor } from '@/lib/data/internal';
import { auditDiff, demoState, recordDemoAudit, resetDemoStore } from '.';

const OWNER: Actor = { userId: 'u-1', role: 'owner', displayName: 'Maya Orr', email: 'maya@tolvaran.example' };

beforeEach(() => resetDemoStore());

describe('the demo audit writer', () => {
  it('diffs an insert as the non-null columns, never updated_at', () => {
    expect(auditDiff({}, { id: 'x', amount: 5, note: null, updated_at: 'now' })).toEqual({
      id: { old: null, new: 'x' },
      amount: { old: null, new: 5 },
    });
  });

  it('marks a changed redacted column without its values and skips unchanged ones', () => {
    const before = { id: 'd', title: 'A', content: 'old', tags: ['a'] };
    const after = { id: 'd', title: 'B', content: 'new', tags: ['a'] };
    expect(auditDiff(before, after, ['content'])).toEqual({ title: { old: 'A', new: 'B' }, content: { redacted: true } });
  });

  it('appends the trigger-shaped row with the table’s redactions and answers it', () => {
    const row = recordDemoAudit(OWNER, 'update', 'docs', 'doc-1', { content: 'a', title: 'T' }, { content: 'b', title: 'T' });
    expect(row).toMatchObject({
      actor_id: 'u-1',
      actor_role: 'owner',
      actor_email: 'maya@tolvaran.example',
      action: 'update',
      table_name: 'docs',
      row_pk: 'doc-1',
      diff: { content: { redacted: true } },
    });
    expect(row?.created_at).toBe(row?.at);
    expect(demoState().auditLog.at(-1)).toBe(row);
  });

  it('records nothing for an update that changed only updated_at, but always records a delete', () => {
    const count = demoState().auditLog.length;
    expect(recordDemoAudit(OWNER, 'update', 'costs', 'k', { amount: 1, updated_at: 'a' }, { amount: 1, updated_at: 'b' })).toBeNull();
    expect(demoState().auditLog).toHaveLength(count);
    expect(recordDemoAudit(null, 'delete', 'costs', 'k', { id: 'k' }, null)).toMatchObject({
      actor_id: null,
      actor_role: null,
      actor_email: null,
      diff: { id: { old: 'k', new: null } },
    });
    expect(demoState().auditLog).toHaveLength(count + 1);
  });
});
