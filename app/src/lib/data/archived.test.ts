// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  allArchivedProjectsSentence,
  allArchivedSentence,
  archivedMetaSuffix,
  archivedToggleLabel,
  isArchived,
  partitionArchived,
} from './archived';

describe('archived projects', () => {
  it('splits rows by their project status, keeping the input order in each half', () => {
    const projects = { a: { status: 'active' }, b: { status: 'archived' }, c: { status: 'launched' } } as const;
    const briefs = [
      { id: 1, project: 'b' },
      { id: 2, project: 'a' },
      { id: 3, project: 'b' },
      { id: 4, project: 'c' },
    ] as const;
    const { live, archived } = partitionArchived(briefs, (brief) => projects[brief.project]);
    expect(live.map((b) => b.id)).toEqual([2, 4]);
    expect(archived.map((b) => b.id)).toEqual([1, 3]);
    expect(isArchived({ status: 'on_hold' })).toBe(false);
  });

  it.each([
    [archivedToggleLabel(4, false), 'Show archived (4)'],
    [archivedToggleLabel(4, true), 'Hide archived (4)'],
    [archivedMetaSuffix(0), ''],
    [archivedMetaSuffix(2), ' · 2 archived'],
    [allArchivedSentence(1, 'brief'), '1 brief belongs to an archived project.'],
    [allArchivedSentence(3, 'brief'), '3 briefs belong to archived projects.'],
    [allArchivedProjectsSentence(1), '1 project is archived.'],
    [allArchivedProjectsSentence(5), '5 projects are archived.'],
  ])('reads %j', (text, expected) => {
    expect(text).toBe(expected);
  });
});
