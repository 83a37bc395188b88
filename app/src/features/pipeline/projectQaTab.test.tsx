import { fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(resetDemoStore);

describe('project screen QA tab', () => {
  it('mounts the QA review section under its tab', async () => {
    mountApp(`/projects/${DEMO_IDS.projectReview}`, createDemoClient());
    const tab = await screen.findByRole('tab', { name: 'QA review' });
    expect(document.getElementById('project-qa')).toBeNull();
    fireEvent.click(tab);
    await waitFor(() => expect(document.getElementById('project-qa')).not.toBeNull());
    expect(screen.getByText('Stage 5 · tr-qa')).toBeTruthy();
    expect(screen.getByText(/The QA review runner needs the desktop app/)).toBeTruthy();
  });
});
