import { QueryClient } from '@tanstack/react-query';
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dataKeys, invalidateBrief } from '@/lib/data';
import { createDemoClient, demoState, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import type { AppRoleName, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { fakeClient, profileRow, sessionFor } from '@/test/fakeClient';
import { mountApp } from '@/test/mountApp';
import { RECENTS_STORAGE_KEY } from './model';
import { resetRecentsMemory } from './recents';

// The application's freshness, so a read the frame already made is shared rather than repeated.
function mount(path: string, client: TolvaranClient) {
  return mountApp(path, client, new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 30_000 } } }));
}

function project(id: string, name: string, stage: number): ProjectRow {
  return { id, name, stage, client_name: 'Acme' } as ProjectRow;
}

/** A client that counts the palette's reads. */
function countingClient(role: AppRoleName) {
  const listProjects = vi.fn(async () => [project('p1', 'Harbour app', 5), project('p2', 'Kiosk', 1)]);
  const listClients = vi.fn(async () => []);
  const listCosts = vi.fn(async () => []);
  const fake = fakeClient({ session: sessionFor(role), db: { listProjects, listClients, listCosts } });
  fake.listProfiles.mockImplementation(async () => [profileRow('u1', role), profileRow('u2', 'qa', { display_name: 'Noa' })]);
  return { ...fake, listProjects, listClients, listCosts };
}

const pressCtrlK = () => fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
const field = () => screen.getByRole('combobox', { name: 'Search commands' });
const group = (name: string) => screen.queryByRole('group', { name });
const optionTitles = (name: string) =>
  within(group(name)!)
    .getAllByRole('option')
    .map((o) => o.querySelector('span')!.textContent);
// The dialog is fetched when the page is first idle or at the first shortcut: absent until then.
const paletteOpen = () =>
  [...document.querySelectorAll('dialog')].find((d) => d.querySelector('h2')?.textContent === 'Command')?.hasAttribute('open') ?? false;

beforeEach(() => {
  window.localStorage.clear();
  resetRecentsMemory();
});

afterEach(() => {
  // The frame cancels its idle wait as it unmounts, so it goes before the stubs.
  cleanup();
  vi.unstubAllGlobals();
});

describe('the command palette in the frame', () => {
  it('adds no read of its own while closed, then shares the projects read and reads no profiles for a developer', async () => {
    const fake = countingClient('dev');
    // A screen of its own that reads neither projects nor profiles; the one projects read is the rail's Home count.
    mount('/guide', fake.client);
    await screen.findByRole('button', { name: /Command/ });
    await waitFor(() => expect(fake.listProjects).toHaveBeenCalledTimes(1));
    expect(fake.listProfiles).not.toHaveBeenCalled();
    pressCtrlK();
    await waitFor(() => expect(group('Projects')).not.toBeNull());
    expect(optionTitles('Projects')).toEqual(['Harbour app', 'Kiosk']);
    // The project list is shared; the one further projects read is the brief index's own, which a developer may open.
    await waitFor(() => expect(fake.listProjects).toHaveBeenCalledTimes(2));
    expect(fake.listProfiles).not.toHaveBeenCalled();
    expect(fake.listClients).not.toHaveBeenCalled();
    expect(fake.listCosts).not.toHaveBeenCalled();
    for (const name of ['Team', 'Clients', 'Contracts', 'Costs']) expect(group(name)).toBeNull();
  });

  it('lists the team for the owner, and the focused project’s moves on its address', async () => {
    const fake = countingClient('owner');
    mount('/projects/p1', fake.client);
    await screen.findByRole('button', { name: /Command/ });
    pressCtrlK();
    await waitFor(() => expect(group('Team')).not.toBeNull());
    expect(optionTitles('Team')).toEqual(['Person u1', 'Noa']);
    expect(optionTitles('This project')).toEqual([
      'Open Harbour app',
      'Open the brief',
      'Open the evidence',
      'Open the stage history',
      'Advance stage',
      'Send back a stage',
    ]);
    expect(optionTitles('Projects')).toEqual(['Kiosk']);
    expect(fake.listProfiles).toHaveBeenCalledTimes(1);
  });

  it('walks with the keys, keeps focus in the field, runs a navigation and remembers it', async () => {
    const fake = countingClient('owner');
    const { router } = mount('/pipeline', fake.client);
    await userOpens();
    await waitFor(() => expect(group('Team')).not.toBeNull());
    const input = field();
    expect(document.activeElement).toBe(input);
    expect(input.getAttribute('aria-activedescendant')).toBe('command-palette-option-0');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    const count = screen.getAllByRole('option').length;
    expect(input.getAttribute('aria-activedescendant')).toBe(`command-palette-option-${count - 1}`);
    fireEvent.keyDown(input, { key: 'n', ctrlKey: true });
    expect(input.getAttribute('aria-activedescendant')).toBe('command-palette-option-0');

    // "nb" finds "New brief" by its letters; rows of "Go to" that hold them
    // too stand above it, because groups keep their order.
    fireEvent.change(input, { target: { value: 'nb' } });
    expect(optionTitles('New')).toEqual(['New brief']);
    expect(optionTitles('Go to')).toEqual(['Pipeline', 'How to use', 'Knowledge base']);
    expect(input.getAttribute('aria-activedescendant')).toBe('command-palette-option-0');
    for (let i = 0; i < 3; i++) fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(router.state.location.pathname).toBe('/briefs/new'));
    expect(JSON.parse(window.localStorage.getItem(RECENTS_STORAGE_KEY)!)).toEqual(['new:brief']);
    await waitFor(() => expect(paletteOpen()).toBe(false));

    pressCtrlK();
    await waitFor(() => expect(paletteOpen()).toBe(true));
    expect(field()).toHaveProperty('value', '');
    expect(optionTitles('New')[0]).toBe('New brief');
  });

  it('says when nothing matches, clears on the first Escape and closes on the second', async () => {
    mount('/pipeline', countingClient('owner').client);
    await userOpens();
    fireEvent.change(field(), { target: { value: 'zzz qqq' } });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.getByText(/^Nothing matches “zzz qqq”\. The palette searches screens/)).toBeDefined();
    expect(screen.getByRole('status').textContent).toBe('No commands match zzz qqq');
    expect(screen.getByText('clear')).toBeDefined();
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(field()).toHaveProperty('value', 'zzz qqq');
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(field()).toHaveProperty('value', '');
    expect(paletteOpen()).toBe(true);
    expect(screen.getByText('close')).toBeDefined();
    fireEvent.keyDown(field(), { key: 'Escape' });
    await waitFor(() => expect(paletteOpen()).toBe(false));
  });

  it('moves the one highlight with the mouse and runs a clicked row', async () => {
    const { router } = mount('/pipeline', countingClient('owner').client);
    await userOpens();
    const options = screen.getAllByRole('option');
    fireEvent.mouseMove(options[2]!);
    expect(options.filter((o) => o.getAttribute('aria-selected') === 'true')).toEqual([options[2]]);
    expect(field().getAttribute('aria-activedescendant')).toBe('command-palette-option-2');
    const updates = screen.getByText('Check for updates').closest('[role="option"]')!;
    fireEvent.click(updates);
    await waitFor(() => expect(router.state.location.pathname).toBe('/settings'));
    expect(router.state.location.search).toEqual({ focus: 'updates' });
  });

  it('stays out of the first screen: its dialog is fetched once the page is idle, closed', async () => {
    const idle: (() => void)[] = [];
    vi.stubGlobal('requestIdleCallback', (task: () => void) => idle.push(task));
    vi.stubGlobal('cancelIdleCallback', () => {});
    mount('/pipeline', countingClient('owner').client);
    await screen.findByRole('button', { name: /Command/ });
    const dialogTitles = () => [...document.querySelectorAll('dialog h2')].map((h) => h.textContent);
    // Long enough for a dialog already asked for to have arrived and rendered.
    await act(async () => {
      await import('./CommandPalette');
    });
    expect(dialogTitles()).not.toContain('Command');
    expect(idle.length).toBeGreaterThan(0);
    act(() => idle.forEach((task) => task()));
    await waitFor(() => expect(dialogTitles()).toContain('Command'));
    expect(paletteOpen()).toBe(false);
  });

  it('toggles with the shortcut and leaves other modified keys alone', async () => {
    mount('/pipeline', countingClient('owner').client);
    await screen.findByRole('button', { name: /Command/ });
    for (const mods of [{ metaKey: true }, { ctrlKey: true, shiftKey: true }, { ctrlKey: true, altKey: true }]) {
      fireEvent.keyDown(window, { key: 'k', ...mods });
      expect(paletteOpen()).toBe(false);
    }
    pressCtrlK();
    await waitFor(() => expect(paletteOpen()).toBe(true));
    pressCtrlK();
    await waitFor(() => expect(paletteOpen()).toBe(false));
    const button = screen.getByRole('button', { name: /Command/ });
    expect(button.querySelector('kbd')!.getAttribute('aria-label')).toBe('Control K');
    fireEvent.click(button);
    expect(paletteOpen()).toBe(true);
  });
});

describe('on the demo store', () => {
  beforeEach(() => resetDemoStore());

  it('finds the studio’s clients, briefs, contracts and costs for the owner', async () => {
    mount('/guide', createDemoClient());
    await userOpens();
    for (const name of ['Clients', 'Briefs', 'Contracts', 'Costs']) {
      await waitFor(() => expect(group(name)).not.toBeNull());
    }
    fireEvent.change(field(), { target: { value: 'kettle' } });
    await waitFor(() => expect(group('Briefs')).not.toBeNull());
    expect(optionTitles('Briefs').some((t) => /Kettle/.test(t ?? ''))).toBe(true);
  });

  it('sends a stage move to the project screen and changes nothing', async () => {
    const id = DEMO_IDS.projectReview;
    const before = { audit: demoState().auditLog.length, stage: demoState().projects.find((p) => p.id === id)!.stage };
    expect(before.stage).toBe(5);
    const { router } = mount(`/projects/${id}`, createDemoClient());
    await userOpens();
    await waitFor(() => expect(group('This project')).not.toBeNull());
    fireEvent.click(screen.getByText('Advance stage'));
    await waitFor(() => expect(router.state.location.search).toEqual({ focus: 'advance' }));
    expect(router.state.location.pathname).toBe(`/projects/${id}`);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(demoState().auditLog.length).toBe(before.audit);
    expect(demoState().projects.find((p) => p.id === id)!.stage).toBe(5);
  });
});

describe('the palette beside a screen’s reads', () => {
  it('leaves the brief editor its reader: after the palette opens and closes, a write’s re-read of the brief still works', async () => {
    resetDemoStore();
    const client = createDemoClient();
    const read = vi.spyOn(client.db, 'getBrief');
    const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 30_000 } } });
    mountApp(`/briefs/${DEMO_IDS.briefPlanning}`, client, queryClient);
    await waitFor(() => expect(queryClient.getQueryData(dataKeys.briefs.detail(DEMO_IDS.briefPlanning))).toBeTruthy());
    await screen.findByRole('button', { name: /Command/ });
    pressCtrlK();
    await waitFor(() => expect(paletteOpen()).toBe(true));
    fireEvent.keyDown(field(), { key: 'Escape' });
    await waitFor(() => expect(paletteOpen()).toBe(false));
    const before = read.mock.calls.length;
    await act(() => invalidateBrief(queryClient, { projectId: DEMO_IDS.projectPlanning, briefId: DEMO_IDS.briefPlanning }));
    expect(read.mock.calls.length).toBe(before + 1);
    expect(queryClient.getQueryState(dataKeys.briefs.detail(DEMO_IDS.briefPlanning))?.status).toBe('success');
    expect(screen.queryByText('That could not be read')).toBeNull();
  });
});

async function userOpens() {
  await screen.findByRole('button', { name: /Command/ });
  pressCtrlK();
  await waitFor(() => expect(screen.getAllByRole('option').length).toBeGreaterThan(0));
}
