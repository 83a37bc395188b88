// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEMO_BRIEFS, DEMO_PROJECTS } from '@/lib/demo';
import type { BriefRow } from '@/lib/supabase';
import {
  buildExportManifest,
  bytesToBase64,
  isAmendedVersion,
  orphanedAssets,
  parseBriefData,
  renderBriefMd,
  safeFileName,
  type BriefData,
  type ExportMeta,
} from '.';

const KETTLE = DEMO_BRIEFS.find((row) => DEMO_PROJECTS.find((p) => p.id === row.project_id)?.client_name === 'Kettle & Crumb') as BriefRow;
const DATA = parseBriefData(KETTLE.data);
const META: ExportMeta = {
  version: '1.0',
  projectName: 'Kettle & Crumb website',
  clientName: 'Kettle & Crumb',
  cmName: 'Maya Orr',
  signedAt: '2026-08-14',
  signStatement: 'I signed.',
  specVersion: '14.0.0',
  specSha: 'abc',
};

describe('renderBriefMd', () => {
  it('leaves unanswered rows out, prints empty lists as None., and keeps a question mark bare', () => {
    const data: BriefData = {
      ...DATA,
      values: { ...DATA.values, 'client.competitors_admired': [], 'client.approver': 'Dana | owner\nand partner' },
      tbd: [],
    };
    const md = renderBriefMd(data, META);
    expect(md).toContain('**Businesses they admire or compete with:** None.');
    expect(md).toContain('**Who can say yes?** Dana | owner\nand partner');
    expect(md).toContain('Nothing outstanding — every field was answered at sign-off.');
    expect(md.endsWith('|\n')).toBe(true);
  });

  it('escapes table cells and marks amended versions', () => {
    const data: BriefData = {
      ...DATA,
      tbd: [{ item: 'Logo | dark', owner: 'Dana\nLevi', due_date: '', cm_initials: 'MO' }],
      amendments: [
        {
          from_version: '1.0',
          to_version: '1.1',
          bump: 'minor',
          date: '2026-09-01',
          changes: [{ field_id: 'client.approver', section: 1, old: '', new: 'Dana' }],
          reason: 'Client named the approver.',
          impact: 'none',
          cm_initials: 'EL',
        },
      ],
    };
    const v10 = renderBriefMd(data, META);
    expect(v10).toContain('| Logo \\| dark | Dana Levi | — | MO |');
    expect(v10).not.toContain('This brief has been amended');
    const v11 = renderBriefMd(data, { ...META, version: '1.1', baseline: { date: '2026-08-14', initials: 'MO' } });
    expect(v11).toContain('This brief has been amended since sign-off.');
    expect(v11).toContain('| v1.0 | 2026-08-14 | Original brief | — | — | MO |');
    expect(v11).toContain('| v1.1 | 2026-09-01 | §1 client.approver:  → Dana | Client named the approver. | none | EL |');
    // Without the project's v1.0 row the baseline is unknown, never the latest signer.
    expect(renderBriefMd(data, { ...META, version: '1.1' })).toContain('| v1.0 | — | Original brief | — | — | — |');
  });

  it('compares versions numerically', () => {
    expect([isAmendedVersion('1.0'), isAmendedVersion('1.1'), isAmendedVersion('1.10'), isAmendedVersion('2.0')]).toEqual([
      false,
      true,
      true,
      true,
    ]);
  });
});

describe('file plan', () => {
  it.each([
    ['Logo.PNG', 'Logo.PNG'],
    ['con.txt', '_con.txt'],
    ['...', 'file'],
    ['../../x.png', 'x.png'],
    ['a<b>:c"d|e?f*.svg', 'a-b--c-d-e-f-.svg'],
    ['  tab\tand  spaces .png. ', 'taband spaces .png'],
    ['.png', 'png'],
    [`${'s'.repeat(120)}.${'e'.repeat(30)}`, `${'s'.repeat(100)}.${'e'.repeat(19)}`],
  ])('safeFileName(%j) is %j', (input, expected) => {
    expect(safeFileName(input)).toBe(expected);
  });

  it('plans unique names per folder, only for attached rows, and lists the rest as orphans', () => {
    const data: BriefData = {
      ...DATA,
      assets: { ...DATA.assets, 'assets.logo': { status: 'attached' }, 'assets.favicon': { status: 'to-come', due_date: '2026-09-01', owner: 'Dana' } },
    };
    const assets = [
      { fieldId: 'assets.favicon', fileName: 'icon.png', ref: 'p/b/3.png' },
      { fieldId: 'assets.logo', fileName: 'Logo.PNG', ref: 'p/b/1.png' },
      { fieldId: 'assets.logo', fileName: 'logo.png', ref: 'p/b/2.png' },
    ];
    expect(buildExportManifest(data, assets)).toEqual([
      { relPath: 'BRIEF.md', kind: 'brief-md' },
      { relPath: 'brief-assets/logo/Logo.PNG', kind: 'asset', assetRef: 'p/b/1.png' },
      { relPath: 'brief-assets/logo/logo-2.png', kind: 'asset', assetRef: 'p/b/2.png' },
    ]);
    expect(orphanedAssets(data, assets).map((a) => a.ref)).toEqual(['p/b/3.png']);
    const md = renderBriefMd(data, { ...META, attachments: assets });
    expect(md).toMatch(/^\| Logo [^|]* \| attached — brief-assets\/logo\/Logo\.PNG · brief-assets\/logo\/logo-2\.png \|$/m);
    expect(md).not.toContain('icon.png');
  });

  it('bytesToBase64 pads by RFC 4648', () => {
    const enc = (s: string) => bytesToBase64(new TextEncoder().encode(s));
    expect([enc(''), enc('M'), enc('Ma'), enc('Man'), enc('Many')]).toEqual(['', 'TQ==', 'TWE=', 'TWFu', 'TWFueQ==']);
    expect(bytesToBase64(new Uint8Array([0xfb, 0xff, 0xbf]))).toBe('+/+/');
  });
});
