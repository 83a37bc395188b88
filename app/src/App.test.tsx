import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { App, createQueryClient } from './App';
import type { DemoEnv, RefusedEnv } from '@/lib/env';
import { loadClient } from '@/lib/supabase/client';

const refused: RefusedEnv = {
  mode: 'refused',
  code: 'denied_project',
  title: 'Refusing to connect to Tolvaran Systems',
  detail: 'First paragraph.\n\nSecond paragraph names tolvaran-crm.example.com.',
  offender: 'tolvaran-crm.example.com',
};

describe('App', () => {
  it('renders the refusal alone for a refused build', () => {
    render(<App env={refused} />);
    expect(screen.getByText('Refused to start')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(refused.title);
    expect(screen.queryByText(/^Tolvaran Plim/)).toBeNull();
  });

  it('mounts the provider stack for a demo build, signed in as the seeded owner', async () => {
    const demo: DemoEnv = { mode: 'demo', reason: 'missing_both', missing: ['BUILD_SUPABASE_URL', 'BUILD_SUPABASE_ANON_KEY'] };
    await loadClient(demo);
    render(<App env={demo} />);
    expect(screen.queryByText('Refused to start')).toBeNull();
    expect(await screen.findByRole('navigation', { name: 'Main' })).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Sign out' })).toBeTruthy();
  });

  it('gives every query the house defaults', () => {
    const defaults = createQueryClient().getDefaultOptions().queries;
    expect(defaults).toMatchObject({ staleTime: 30_000, refetchOnWindowFocus: true, retry: 1 });
  });
});
