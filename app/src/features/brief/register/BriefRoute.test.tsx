import { QueryClient } from '@tanstack/react-query';
import { screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

describe('the brief of a project without one', () => {
  it('names the project it is for above the empty state', async () => {
    const s = demoState();
    const project = s.projects.find((p) => p.status !== 'archived')!;
    s.briefs = s.briefs.filter((b) => b.project_id !== project.id);
    mountApp(`/projects/${project.id}/brief`, createDemoClient(), new QueryClient());
    expect(await screen.findByText('This project has no brief yet')).toBeTruthy();
    const main = within(screen.getByRole('main'));
    expect(main.getByRole('heading', { level: 2, name: project.name })).toBeTruthy();
    expect(main.getByText(project.client_name)).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Start the brief' })).toBeTruthy();
  });
});
