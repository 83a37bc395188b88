import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { GateCheck } from '@/lib/gates';
import type { AppRoleName, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { fakeClient, sessionFor } from '@/test/fakeClient';
import { AttestationPanel, attestationNotice } from './AttestationPanel';
import { attestation } from './attestations';
import { movesFrom } from './model';
import { MoveDialog } from './MoveDialog';
import { browserLandingEnv, landOnSection } from './focusLanding';
import { AdvancePanel, gateChecksTile, MoveButton } from './ProjectDetail';
import { tabsFor } from './projectTabs';

// A plain stand-in rather than a spy: the spy's own bookkeeping of a rejected
// answer surfaces as an unhandled rejection under this runner.
const advanceStage = vi.fn();
let answer: () => Promise<unknown> = async () => ({ id: 't1' });
const recordPlanApproval = vi.fn();
vi.mock('@/lib/data', async (original) => ({
  ...(await original<typeof import('@/lib/data')>()),
  advanceStage: (...args: unknown[]) => {
    advanceStage(...args);
    return answer();
  },
  recordPlanApproval: async (...args: unknown[]) => {
    recordPlanApproval(...args);
    return {};
  },
}));

function withSession(role: AppRoleName, children: ReactNode) {
  const Providers = dataProviders(fakeClient({ session: sessionFor(role) }).client as TolvaranClient);
  return <Providers>{children}</Providers>;
}

const project = { id: 'p1', name: 'Olive Row Bistro website', slug: 'olive-row', stage: 5, status: 'active' } as ProjectRow;
const [forward, bounce] = movesFrom(5);
const allRed: GateCheck[] = [
  { code: 'GATE_NO_QA_REPORT', label: 'A QA-REPORT.md run is imported', ok: false },
  { code: 'GATE_QA_BLOCKED', label: 'Zero open blockers', ok: false },
];

beforeEach(() => {
  advanceStage.mockReset();
  recordPlanApproval.mockReset();
  answer = async () => ({ id: 't1' });
});

describe('MoveDialog', () => {
  it('asks the gate on an all-red checklist and closes on success', async () => {
    const onClose = vi.fn();
    render(
      withSession(
        'owner',
        <MoveDialog project={project} move={forward} checks={allRed} evidence={null} demo onClose={onClose} onFailure={vi.fn()} />,
      ),
    );
    await screen.findByText('The stage 6 gate');
    expect(screen.getAllByText('not met')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Advance to 6' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(advanceStage).toHaveBeenCalledWith(expect.anything(), 'p1', 6, null);
    expect(await screen.findByText('Advanced to 6 · Release')).toBeTruthy();
  });

  it.each([
    ['11 characters', 'not enough.', false],
    ['12 characters', 'fix checkout', true],
  ])('a bounce note of %s is %s', async (_, note, sent) => {
    render(withSession('qa', <MoveDialog project={project} move={bounce} checks={[]} evidence={null} demo onClose={vi.fn()} onFailure={vi.fn()} />));
    const field = await screen.findByLabelText(/Reason/);
    fireEvent.change(field, { target: { value: `  ${note}  ` } });
    fireEvent.blur(field);
    const confirm = screen.getByRole('button', { name: 'Send back to 4' });
    if (sent) {
      fireEvent.click(confirm);
      await waitFor(() => expect(advanceStage).toHaveBeenCalledWith(expect.anything(), 'p1', 4, note));
    } else {
      expect((confirm as HTMLButtonElement).disabled).toBe(true);
      expect(screen.getByText(/at least 12 characters/)).toBeTruthy();
      expect(advanceStage).not.toHaveBeenCalled();
    }
  });

  it('shows a refusal in place of the checklist, hands it on, and asks again', async () => {
    const refusal = Object.assign(new Error('GATE_QA_BLOCKED: QA run 2 of olive-row has 2 blockers.'), { code: 'P0001' });
    answer = () => Promise.reject(refusal);
    const onFailure = vi.fn();
    render(withSession('owner', <MoveDialog project={project} move={forward} checks={allRed} evidence={null} demo={false} onClose={vi.fn()} onFailure={onFailure} />));
    fireEvent.click(await screen.findByRole('button', { name: 'Advance to 6' }));
    expect(await screen.findByText('Stage 6 refused')).toBeTruthy();
    expect(screen.getByText('QA run 2 of olive-row has 2 blockers.')).toBeTruthy();
    expect(screen.getByText('The gate refused. The UI predicts; the database decides.')).toBeTruthy();
    expect(screen.getByText('Nothing moved. Fix what the refusal names, then ask again.')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Close' }).some((b) => b.textContent === 'Close')).toBe(true);
    expect(onFailure).toHaveBeenCalledWith(expect.objectContaining({ kind: 'gate' }));
    fireEvent.click(screen.getByRole('button', { name: 'Ask again' }));
    await waitFor(() => expect(onFailure).toHaveBeenCalledTimes(2));
  });
});

describe('who gets which control', () => {
  it.each<[AppRoleName, number, boolean, string | null]>([
    ['dev', 3, true, null],
    ['qa', 4, false, 'Owner or Developer advances to 5.'],
    ['partner', 2, false, 'Owner or Developer advances to 3.'],
  ])('a %s at stage %i: enabled %s', (role, stage, enabled, tooltip) => {
    const move = movesFrom(stage)[0];
    render(withSession(role, <MoveButton move={move} role={role} onPick={vi.fn()} />));
    const button = screen.getByRole('button', { name: new RegExp(`^Advance to ${stage + 1} — `) }) as HTMLButtonElement;
    expect(button.disabled).toBe(!enabled);
    if (tooltip) {
      fireEvent.focus(button.parentElement!);
      expect(screen.getByRole('tooltip').textContent).toBe(tooltip);
    }
  });

  it('offers every role that reaches the screen the tabs whose sections exist', () => {
    for (const role of ['owner', 'cm'] as const) {
      expect(tabsFor(role).map((t) => t.label)).toEqual(['Overview', 'Brief', 'Repository', 'QA review', 'Contract', 'Commercial']);
    }
    expect(tabsFor('dev').map((t) => t.label)).toEqual(['Overview', 'Brief', 'Repository', 'QA review']);
    for (const role of ['qa', 'release_manager', 'contractor'] as const) {
      expect(tabsFor(role).map((t) => t.label)).toEqual(['Overview', 'Brief', 'QA review']);
    }
  });

  it('keeps the Advance button under the role rule when the evidence cannot be read', () => {
    render(
      withSession(
        'owner',
        <AdvancePanel
          project={project}
          forward={forward}
          refusal={null}
          demo
          role="owner"
          checks={[]}
          evidenceGate={<p>That could not be read</p>}
          onPick={vi.fn()}
          onAttestation={vi.fn()}
        />,
      ),
    );
    expect(screen.getByText('That could not be read')).toBeTruthy();
    expect(screen.queryByText(/A bounce carries no evidence requirement/)).toBeNull();
    expect((screen.getByRole('button', { name: 'Advance to 6 — Release' }) as HTMLButtonElement).disabled).toBe(false);
  });

  describe('a deep link to the Advance panel', () => {
    afterEach(() => vi.useRealTimers());
    const planning = { ...project, stage: 2 } as ProjectRow;
    const redPlan: GateCheck[] = [
      { code: 'GATE_BRIEF_UNSIGNED', label: 'A signed brief exists', ok: true },
      { code: 'GATE_PLAN_NOT_APPROVED', label: 'The plan is approved and linked', ok: false },
    ];

    // The checklist's remedy is a button above the move; the visitor came to make the move.
    it.each<[AppRoleName, (focused: Element | null) => void]>([
      ['owner', (focused) => expect(focused?.textContent).toBe('Advance to 3 — Build')],
      ['qa', (focused) => expect(focused?.querySelector('button')?.textContent).toBe('Advance to 3 — Build')],
    ])('lands the %s on the move, past a red check’s remedy', (role, check) => {
      vi.useFakeTimers();
      render(
        withSession(
          role,
          <AdvancePanel
            project={planning}
            forward={movesFrom(2)[0]!}
            refusal={null}
            demo
            role={role}
            checks={redPlan}
            evidenceGate={null}
            onPick={vi.fn()}
            onAttestation={vi.fn()}
          />,
        ),
      );
      expect(screen.getByRole('button', { name: 'Record the plan approval and its link' })).toBeTruthy();
      const done = vi.fn();
      landOnSection('project-advance', browserLandingEnv(), done);
      act(() => vi.advanceTimersToNextFrame());
      expect(done).toHaveBeenCalled();
      check(document.activeElement);
    });
  });

  it.each<[boolean, 'pending' | 'error' | 'ready', GateCheck[], string, string]>([
    [false, 'ready', [], '—', 'neutral'],
    [true, 'pending', [], '…', 'neutral'],
    [true, 'error', [], '—', 'neutral'],
    [true, 'ready', allRed, '0/2', 'warn'],
    [true, 'ready', allRed.map((c) => ({ ...c, ok: true })), '2/2', 'neutral'],
  ])('the Gate checks tile (forward %s, %s, %j)', (hasForward, state, checks, value, tone) => {
    expect(gateChecksTile(hasForward, state, checks)).toMatchObject({ value, tone });
  });
});

describe('AttestationPanel', () => {
  const bare = {
    ...project,
    plan_approved_at: null,
    plan_url: null,
    permission_asks_surfaced_at: '2026-08-14T00:00:00Z',
    v1_verified_at: null,
    v1_verified_note: null,
    launched_at: null,
  } as ProjectRow;

  const enabledRecordButtons = () =>
    screen.getAllByRole('button', { name: 'Record' }).filter((b) => !(b as HTMLButtonElement).disabled);

  it('gives a Client Manager three controls and the launch go disabled, naming who holds it', async () => {
    render(withSession('cm', <AttestationPanel project={bare} />));
    const launch = await screen.findByText('Launch go recorded');
    // Every row is disabled until the session's role is known.
    await waitFor(() => expect(enabledRecordButtons()).toHaveLength(2));
    const row = launch.closest('li')!;
    const record = row.querySelector('button') as HTMLButtonElement;
    expect(record.disabled).toBe(true);
    fireEvent.focus(record.parentElement!);
    expect(screen.getByRole('tooltip').textContent).toBe('Owner or Release Manager records this.');
    expect(enabledRecordButtons()).toHaveLength(2);
    expect(document.getElementById('attestation-permission-asks')!.textContent).toContain('recorded 14 Aug 2026');
  });

  it('says "recorded" once in its notice', () => {
    expect(attestationNotice(attestation('launch'))).toBe('Launch go recorded');
    expect(attestationNotice(attestation('plan'))).toBe('Plan approved recorded');
  });

  it('opens one dialog whose Record it waits for a link', async () => {
    render(withSession('cm', <AttestationPanel project={bare} />));
    // The row's button is disabled (and drawn anew) until the session's role is known.
    const planButton = await waitFor(() => {
      const button = screen.getByText('Plan approved').closest('li')!.querySelector('button') as HTMLButtonElement;
      expect(button.disabled).toBe(false);
      return button;
    });
    act(() => planButton.click());
    const recordIt = await screen.findByRole('button', { name: 'Record it' });
    expect((recordIt as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/Plan link/), { target: { value: '   ' } });
    expect((recordIt as HTMLButtonElement).disabled).toBe(true);
  });

  it('records a web address as the plan link and refuses anything else before the write', async () => {
    render(withSession('cm', <AttestationPanel project={bare} />));
    const planButton = await waitFor(() => {
      const button = screen.getByText('Plan approved').closest('li')!.querySelector('button') as HTMLButtonElement;
      expect(button.disabled).toBe(false);
      return button;
    });
    act(() => planButton.click());
    const recordIt = await screen.findByRole('button', { name: 'Record it' });
    const field = screen.getByLabelText(/Plan link/);
    for (const typed of [
      'javascript:alert(document.title)',
      'the plan is in the shared drive',
      'mailto:dev@studio.test',
      'ftp://plans.example/x',
      'javascript://example.com/%0Aalert(1)',
      'http://plans.example/x y',
    ]) {
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.click(recordIt);
      // A recorded link is shown as text and opens nothing, so the sentence promises no opening.
      expect(await screen.findByText('A plan link is a web address that starts with http:// or https://, names a host and holds no spaces.')).toBeTruthy();
      expect(field.getAttribute('aria-invalid')).toBe('true');
    }
    expect(recordPlanApproval).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: ' https://plans.example/olive-row ' } });
    expect(screen.queryByText(/A plan link is a web address/)).toBeNull();
    fireEvent.click(recordIt);
    await waitFor(() => expect(recordPlanApproval).toHaveBeenCalledWith(expect.anything(), 'p1', { planUrl: 'https://plans.example/olive-row' }));
  });
});
