import { useState } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { findField, type AssetEntry } from '@/lib/brief';
import { createDraft, listAssets } from '@/lib/data';
import * as data from '@/lib/data';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { BriefAssetProvider } from './BriefAssetProvider';
import { AssetManifestRow } from './AssetManifestRow';

// The upload itself is the demo store's; only the fourth file is made to fail.
vi.mock('@/lib/data', async (importOriginal) => {
  const actual = await importOriginal<typeof import('@/lib/data')>();
  let calls = 0;
  return {
    ...actual,
    attachFile: vi.fn((...args: Parameters<typeof actual.attachFile>) => {
      calls += 1;
      return calls === 4 ? Promise.reject(new Error('The connection dropped during the upload.')) : actual.attachFile(...args);
    }),
  };
});

const client = createDemoClient();
const LOGO = findField('assets.logo')!;
beforeEach(() => resetDemoStore());

function Row({ briefId, onStatus }: { briefId: string; onStatus: (entry: AssetEntry | undefined) => void }) {
  const [entry, setEntry] = useState<AssetEntry | undefined>(undefined);
  return (
    <BriefAssetProvider briefId={briefId} client={client}>
      <AssetManifestRow
        field={LOGO}
        entry={entry}
        readOnly={false}
        onStatus={(next) => {
          onStatus(next);
          setEntry(next);
        }}
      />
    </BriefAssetProvider>
  );
}

// A fresh draft's manifest row switched to Attached, with its drop zone.
async function attachedRow() {
  const brief = await createDraft(client, { newProject: { name: 'Website', clientName: 'Blue Lake Outfitters' } });
  const onStatus = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <Row briefId={brief.id} onStatus={onStatus} />
    </QueryClientProvider>,
  );
  fireEvent.click(screen.getByRole('radio', { name: 'Attached' }));
  const zone = screen.getByRole('button', { name: 'Drop files here, or choose files' }).parentElement!;
  return { brief, onStatus, zone };
}

const png = (name: string) => new File([new Uint8Array([137, 80, 78, 71])], name, { type: 'image/png' });

describe('AssetManifestRow uploads', () => {
  it('stores five files in turn; the fourth fails alone, and the row is declared attached once', async () => {
    const { brief, onStatus, zone } = await attachedRow();
    expect(onStatus).not.toHaveBeenCalled();

    const files = ['one.png', 'two.png', 'three.png', 'four.png', 'five.png'].map(png);
    fireEvent.drop(zone, { dataTransfer: { files } });

    const failed = await screen.findByText('four.png');
    const item = failed.closest('li')!;
    await waitFor(() => expect(within(item).getByText('The connection dropped during the upload.')).toBeTruthy());
    expect(within(item).getByRole('button', { name: 'Try again' })).toBeTruthy();
    await waitFor(async () => expect((await listAssets(client, brief.id)).map((row) => row.filename)).toEqual(['one.png', 'two.png', 'three.png', 'five.png']));
    expect(demoState().assetObjects.map((object) => object.filename)).toEqual(['one.png', 'two.png', 'three.png', 'five.png']);
    expect(onStatus.mock.calls).toEqual([[{ status: 'attached' }]]);
    expect(vi.mocked(data.attachFile)).toHaveBeenCalledTimes(5);
  });

  it('types a dropped file by its name when the platform gives it no type', async () => {
    const { brief, onStatus, zone } = await attachedRow();
    const font = new File([new Uint8Array([0x77, 0x4f, 0x46, 0x32])], 'brand.woff2', { type: '' });
    fireEvent.drop(zone, { dataTransfer: { files: [font] } });

    await waitFor(async () => expect((await listAssets(client, brief.id)).map((row) => [row.filename, row.mime])).toEqual([['brand.woff2', 'font/woff2']]));
    expect(screen.queryByText(/which this bucket does not take/)).toBeNull();
    expect(onStatus.mock.calls).toEqual([[{ status: 'attached' }]]);
  });
});
