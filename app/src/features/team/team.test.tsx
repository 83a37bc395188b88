import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { DataRefusal, dataKeys, DB_TRIGGER_MESSAGES, setProfileRole } from '@/lib/data';
import { BackendError } from '@/lib/data/internal';
import { createDemoClient, DEMO_IDS, demoState, resetDemoStore } from '@/lib/demo';
import type { ProfileRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { fakeClient, profileRow, sessionFor } from '@/test/fakeClient';
import { mountApp } from '@/test/mountApp';
import { GITHUB_PEOPLE_URL, openExternal, supabaseUsersUrl, withoutScheme } from './links';
import { describeTeamRefusal, REFUSAL_CLOSING, UNSAID_REFUSAL } from './refusal';
import { teamStats } from './stats';
import { TeamRoute } from './TeamRoute';
import { TeamScreenView } from './TeamScreenView';

beforeEach(() => resetDemoStore());

describe('describeTeamRefusal', () => {
  it('reads a demo refusal: the token, the sentence after it, and the hint', async () => {
    const error = await setProfileRole(createDemoClient(), DEMO_IDS.ownerProfile, 'cm').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DataRefusal);
    expect(describeTeamRefusal(error)).toEqual({
      token: 'LAST_ACTIVE_OWNER',
      body: `${DB_TRIGGER_MESSAGES.LAST_ACTIVE_OWNER} (Maya Orr is the only active owner.)`,
      hint: 'Promote another profile to an active owner first — the same hint 0004’s lockout guard raises.',
    });
  });

  it.each<[string, unknown, ReturnType<typeof describeTeamRefusal>]>([
    [
      'a live 42501 keeps the database sentence and carries no hint',
      new BackendError({ code: '42501', message: 'PROFILE_PRIVILEGED_COLUMN: only an owner may change profiles.role', hint: 'from 0004' }),
      { token: 'PROFILE_PRIVILEGED_COLUMN', body: 'only an owner may change profiles.role', hint: null },
    ],
    [
      'a token with nothing after it takes the table sentence',
      new BackendError({ code: '42501', message: 'LAST_ACTIVE_OWNER:' }),
      { token: 'LAST_ACTIVE_OWNER', body: DB_TRIGGER_MESSAGES.LAST_ACTIVE_OWNER, hint: null },
    ],
    [
      'a token this build does not know stays at the head of the whole message',
      new Error('PROFILE_SEAT_LIMIT: the plan allows five seats'),
      { token: null, body: 'PROFILE_SEAT_LIMIT: the plan allows five seats', hint: null },
    ],
    ['a failure with no message says so', new Error(''), { token: null, body: UNSAID_REFUSAL, hint: null }],
    ['something that is not an error says so', 'offline', { token: null, body: UNSAID_REFUSAL, hint: null }],
  ])('%s', (_name, error, refusal) => {
    expect(describeTeamRefusal(error)).toEqual(refusal);
  });
});

describe('teamStats and the links', () => {
  it('counts three members with one inactive', () => {
    const rows = [profileRow('a', 'owner'), profileRow('b', 'dev', { active: false }), profileRow('c', 'owner')];
    expect(teamStats(rows)).toEqual({ members: 3, active: 2, owners: 2, notActivated: 1 });
  });

  it.each<[string | null, string | null, string]>([
    ['abcd1234', 'other', 'https://supabase.com/dashboard/project/abcd1234/auth/users'],
    [null, 'wxyz', 'https://supabase.com/dashboard/project/wxyz/auth/users'],
    [null, null, 'https://supabase.com/dashboard/projects'],
  ])('the user list for pin %s and project %s', (pinned, connected, url) => {
    expect(supabaseUsersUrl(pinned, connected)).toBe(url);
  });

  it('prints the people page without its scheme', () => {
    expect(withoutScheme(GITHUB_PEOPLE_URL)).toMatch(/^github\.com\/orgs\/[^/]+\/people$/);
  });

  it('falls back to a window without opener or referrer outside the shell', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternal('https://example.com/people');
    expect(open).toHaveBeenCalledWith('https://example.com/people', '_blank', 'noopener,noreferrer');
    open.mockRestore();
  });
});

describe('who sees the team screen', () => {
  it('draws nothing for a client manager', () => {
    const { container } = render(
      <TeamScreenView role="cm" profiles={[profileRow('a', 'owner')]} selfId="a" busyId={null} refusal={null} onSetRole={vi.fn()} onActivate={vi.fn()} onRequestOffboard={vi.fn()} />,
    );
    expect(container.innerHTML).toBe('');
  });

  it('sends no directory query for a non-owner', async () => {
    const fake = fakeClient({ session: sessionFor('cm') });
    const qc = new QueryClient();
    const { container } = render(<TeamRoute />, { wrapper: dataProviders(fake.client, qc) });
    await new Promise((r) => setTimeout(r, 30));
    expect(container.textContent).toBe('');
    expect(fake.listProfiles).not.toHaveBeenCalled();
    expect(qc.getQueryCache().find({ queryKey: dataKeys.profiles.list() })?.state.fetchStatus ?? 'idle').toBe('idle');
  });
});

const row = (name: string) => screen.getByRole('row', { name: new RegExp(name) });
const roleSelect = (name: string) => screen.getByLabelText(`Role — ${name}`) as HTMLSelectElement;
const activeSwitch = (name: string) => screen.getByLabelText(`Active — ${name}`) as HTMLInputElement;
const tileValue = (label: string) => screen.getByText(label, { exact: true }).parentElement!.textContent;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('the team screen on the demo store', () => {
  async function open() {
    const client = createDemoClient();
    mountApp('/team', client);
    await screen.findByRole('table', { name: 'Workspace members' });
    return client;
  }

  it('lists the directory with the owner marked as you and the tiles counted', async () => {
    await open();
    expect(within(row('Maya Orr')).getByText('(you)')).toBeTruthy();
    expect(within(row('Eli Sharon')).queryByText('(you)')).toBeNull();
    expect(tileValue('Members')).toContain('3');
    expect(tileValue('Owners')).toContain('1');
    expect(tileValue('Not activated')).toBe('Not activated0');
    expect(within(row('Eli Sharon')).getByRole('link', { name: 'Their trail' }).getAttribute('href')).toBe(`#/audit?actor=${DEMO_IDS.cmProfile}`);
  });

  it('writes nothing when the current role is chosen again', async () => {
    await open();
    const before = demoState().profiles;
    fireEvent.change(roleSelect('Maya Orr'), { target: { value: 'owner' } });
    await new Promise((r) => setTimeout(r, 30));
    expect(demoState().profiles).toBe(before);
    expect(screen.queryByText('Role changed')).toBeNull();
  });

  it('shows the lockout refusal over the table when the only owner steps down, and keeps the role', async () => {
    await open();
    fireEvent.change(roleSelect('Maya Orr'), { target: { value: 'dev' } });
    const note = await screen.findByRole('alert');
    expect(note.textContent).toContain('LAST_ACTIVE_OWNER');
    expect(note.textContent).toContain(REFUSAL_CLOSING.LAST_ACTIVE_OWNER);
    await waitFor(() => expect(roleSelect('Maya Orr').value).toBe('owner'));
    expect(demoState().profiles.find((p) => p.id === DEMO_IDS.ownerProfile)?.role).toBe('owner');
  });

  it('holds the row still while its write is in flight, then toasts and recounts', async () => {
    const client = await open();
    const held = deferred<readonly ProfileRow[]>();
    const real = client.db.listProfiles.bind(client.db);
    vi.spyOn(client.db, 'listProfiles').mockImplementationOnce(() => held.promise.then(() => real()));
    fireEvent.change(roleSelect('Eli Sharon'), { target: { value: 'owner' } });
    await waitFor(() => expect(roleSelect('Eli Sharon').disabled).toBe(true));
    expect(activeSwitch('Eli Sharon').disabled).toBe(true);
    expect(roleSelect('Maya Orr').disabled).toBe(false);
    held.resolve([]);
    await screen.findByText('Eli Sharon is now Owner.');
    expect(screen.getByText('Role changed')).toBeTruthy();
    await waitFor(() => expect(tileValue('Owners')).toContain('2'));
    expect(roleSelect('Eli Sharon').disabled).toBe(false);
  });

  it('opens the offboarding dialog from the switch, writes nothing on cancel, and deactivates on confirm', async () => {
    await open();
    fireEvent.click(activeSwitch('Eli Sharon'));
    const dialog = await screen.findByRole('dialog', { name: 'Offboard' });
    expect(within(dialog).getByText('Eli Sharon · Client Manager · eli@tolvaran.example')).toBeTruthy();
    expect(activeSwitch('Eli Sharon').checked).toBe(true);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Offboard' })).toBeNull());
    expect(demoState().profiles.find((p) => p.id === DEMO_IDS.cmProfile)?.active).toBe(true);

    fireEvent.click(activeSwitch('Eli Sharon'));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Offboard' })).getByRole('button', { name: 'Deactivate' }));
    await screen.findByText('Deactivated');
    await waitFor(() => expect(within(row('Eli Sharon')).getByText('Inactive')).toBeTruthy());
    expect(tileValue('Not activated')).toBe('Not activated1Cannot sign in yet');
  });

  it('keeps the dialog open with its own refusal when the owner deactivates themselves', async () => {
    await open();
    fireEvent.click(activeSwitch('Maya Orr'));
    const dialog = await screen.findByRole('dialog', { name: 'Offboard' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Deactivate' }));
    const note = await within(dialog).findByRole('alert');
    expect(note.textContent).toContain('LAST_ACTIVE_OWNER');
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    expect(activeSwitch('Maya Orr').checked).toBe(true);
  });
});
