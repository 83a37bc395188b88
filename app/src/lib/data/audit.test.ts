// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { demoState, resetDemoStore } from '@/lib/demo';
import * as F from '@/lib/demo/fixtures';
import type { PlimAuditLogRow } from '@/lib/supabase';
import { auditDiff, auditSummary, changedColumns, isRedacted, nextAuditCursor, recordDemoAudit } from './audit';
import type { Actor } from './internal';
import { AUDITED_TABLES } from './studioPolicy';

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

const logRow = (over: Partial<PlimAuditLogRow>): PlimAuditLogRow => ({
  id: 'r',
  at: '2026-08-16T11:00:00.000Z',
  actor_id: null,
  actor_role: null,
  actor_email: null,
  action: 'update',
  table_name: 'clients',
  row_pk: 'c1',
  diff: {},
  created_at: '2026-08-16T11:00:00.000Z',
  ...over,
});

describe('reading the audit log', () => {
  it.each<[string, Partial<PlimAuditLogRow>, string]>([
    ['an insert by email', { action: 'insert', actor_email: 'eli@studio.test', actor_role: 'cm' }, 'eli@studio.test created a clients row'],
    ['a delete by a role without email', { action: 'delete', actor_role: 'owner' }, 'owner deleted a clients row'],
    ['an insert by nobody', { action: 'insert' }, 'a direct database session created a clients row'],
    ['an update with no column', { actor_role: 'cm' }, 'cm updated a clients row'],
    [
      'an update, columns sorted',
      { actor_role: 'cm', diff: { stage: { old: 'lead', new: 'signed' }, notes: { redacted: true }, email: { old: null, new: 'x' } } },
      'cm changed email, notes, stage on clients',
    ],
  ])('summarises %s', (_name, over, sentence) => {
    expect(auditSummary(logRow(over))).toBe(sentence);
  });

  it('pages on with the last row only after a full page', () => {
    const page = (n: number) => Array.from({ length: n }, (_, i) => logRow({ id: `r${i}`, at: `2026-08-16T11:00:${String(59 - i).padStart(2, '0')}.000Z` }));
    expect(nextAuditCursor(page(50))).toEqual({ at: '2026-08-16T11:00:10.000Z', id: 'r49' });
    expect(nextAuditCursor(page(49))).toBeNull();
    expect(nextAuditCursor(page(0))).toBeNull();
    expect(nextAuditCursor(page(10), 10)).toEqual({ at: '2026-08-16T11:00:50.000Z', id: 'r9' });
  });

  it('tells a redacted entry and sorts changed columns', () => {
    expect(isRedacted({ redacted: true })).toBe(true);
    expect(isRedacted({ old: 1, new: 2 })).toBe(false);
    expect(changedColumns({ b: { old: 1, new: 2 }, a: { redacted: true } })).toEqual(['a', 'b']);
  });
});

// The seed's history is held to the same trigger rules as the demo writer.
describe('the demo seed', () => {
  it('writes its audit history the way the audit trigger does, newest first', () => {
    const log = F.DEMO_AUDIT_LOG;
    for (let i = 1; i < log.length; i++) expect(log[i].at < log[i - 1].at).toBe(true);
    for (const row of log) {
      expect(Object.keys(row.diff), row.id).not.toContain('updated_at');
      expect(Object.keys(row.diff).length, row.id).toBeGreaterThan(0);
      for (const [column, entry] of Object.entries(row.diff)) {
        const redacted = (AUDITED_TABLES[row.table_name] ?? []).includes(column);
        expect(entry, `${row.table_name}.${column}`).toEqual(redacted ? { redacted: true } : { old: entry.old, new: entry.new });
      }
    }
  });
});
