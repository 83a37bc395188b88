import { configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

// Loaded machines render slowly; the waits are for outcomes, not for speed.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 5_000 });

beforeEach(resetDemoStore);

describe('project screen QA tab', () => {
  it('mounts the QA review section under its tab', async () => {
    mountApp(`/projects/${DEMO_IDS.projectReview}`, createDemoClient());
    const tab = await screen.findByRole('tab', { name: 'QA review' }, { timeout: 10_000 });
    expect(document.getElementById('project-qa')).toBeNull();
    fireEvent.click(tab);
    await waitFor(() => expect(document.getElementById('project-qa')).not.toBeNull(), { timeout: 10_000 });
    expect(screen.getByText('Stage 5 · tr-qa')).toBeTruthy();
    expect(screen.getByText(/The QA review runner needs the desktop app/)).toBeTruthy();
  });
});
