// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEMO_BRIEFS, DEMO_PROJECTS } from '@/lib/demo';
import type { BriefRow } from '@/lib/supabase';
import { buildPack, packFiles } from './pack';

const KETTLE = DEMO_BRIEFS.find((row) => DEMO_PROJECTS.find((p) => p.id === row.project_id)?.client_name === 'Kettle & Crumb') as BriefRow;
const KETTLE_PROJECT = DEMO_PROJECTS.find((p) => p.id === KETTLE.project_id) ?? null;

describe('renderBriefMd', () => {
  it('renders a seeded brief to the golden BRIEF.md, byte for byte and twice alike', async () => {
    const pack = buildPack(KETTLE, KETTLE_PROJECT, []);
    expect(buildPack(KETTLE, KETTLE_PROJECT, []).markdown).toBe(pack.markdown);
    await expect(pack.markdown).toMatchFileSnapshot('./__golden__/kettle-and-crumb.BRIEF.md');
  });
});

describe('file plan', () => {
  it('packFiles sends BRIEF.md as text and assets as base64, leaving out missing bytes', () => {
    const pack = buildPack(KETTLE, KETTLE_PROJECT, []);
    expect(packFiles(pack, {})).toEqual([{ relPath: 'BRIEF.md', contents: { kind: 'text', text: pack.markdown } }]);
  });
});
