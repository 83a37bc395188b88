import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import type { GateCheck } from '@/lib/gates';
import type { BriefRow, PaymentRow, ProjectRow, StageTransitionRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { boardStats } from './board';
import { GateChecklist, NO_CHECKS_TEXT } from './GateChecklist';
import { BoardTiles } from './PipelineBoard';
import { stageStrip } from './model';
import { ProjectBriefTab } from './ProjectBriefTab';
import { ProjectCard } from './ProjectCard';
import { BACKEND_FOOTNOTE, DEMO_FOOTNOTE, RefusalPanel } from './RefusalPanel';
import type { AdvanceFailure, Refusal } from './refusal';
import { StageStrip, stageNodeTitle, stageReturnMark } from './StageStrip';
import { TransitionList, actorNameFrom } from './TransitionList';

const project = (over: Partial<ProjectRow> = {}): ProjectRow =>
  ({
    id: 'p1',
    slug: 'olive-row',
    name: 'Olive Row — ordering',
    client_name: 'Olive Row Bistro',
    stage: 3,
    status: 'active',
    cm_id: 'u1',
    dev_id: 'u2',
    created_at: '2026-08-01T09:00:00Z',
    updated_at: '2026-08-01T09:00:00Z',
    ...over,
  }) as ProjectRow;

const pay = (amount: number, currency: PaymentRow['currency'], status: PaymentRow['status']) =>
  ({ id: `${amount}${currency}${status}`, amount, currency, status, project_id: 'p1' }) as PaymentRow;

describe('ProjectCard', () => {
  const people = new Map([
    ['u1', 'Maya Levi'],
    ['u2', 'Tom Ben'],
  ]);

  it('links the project over the whole card and the client to its own page', () => {
    render(
      <ul>
        <ProjectCard project={project()} days={3} agreement={null} clientId="c9" people={people} />
      </ul>,
      { wrapper: dataProviders() },
    );
    expect(screen.getByRole('link', { name: 'Olive Row — ordering' }).getAttribute('href')).toBe('#/projects/p1');
    expect(screen.getByRole('link', { name: 'Olive Row Bistro' }).getAttribute('href')).toBe('#/clients/c9');
    expect(screen.getByRole('group', { name: 'On this build: Maya Levi, Tom Ben' })).toBeTruthy();
    expect(screen.getByText('3d').getAttribute('title')).toBe('3 days in this stage');
  });

  it('draws no chip row for an all-zero ledger and no agreement', () => {
    const { container } = render(
      <ul>
        <ProjectCard project={project()} days={null} agreement={null} clientId={null} payments={[pay(0, 'ILS', 'planned')]} />
      </ul>,
      { wrapper: dataProviders() },
    );
    expect(container.querySelector('[title^="Collected"]')).toBeNull();
    expect(container.querySelector('[title^="Client agreement"]')).toBeNull();
    expect(screen.queryByText(/d$/)).toBeNull();
    expect(screen.queryByRole('link', { name: 'Olive Row Bistro' })).toBeNull();
  });

  it('shows per-currency money, the agreement chip and a stalled wait', () => {
    render(
      <ul>
        <ProjectCard
          project={project({ dev_id: 'u1' })}
          days={15}
          agreement="awaiting countersign"
          clientId={null}
          people={people}
          payments={[pay(8000, 'ILS', 'paid'), pay(16000, 'ILS', 'planned'), pay(500, 'USD', 'planned')]}
        />
      </ul>,
      { wrapper: dataProviders() },
    );
    expect(screen.getByText('₪8K / ₪24K · $0 / $500').getAttribute('title')).toBe(
      'Collected ₪8,000 of ₪24,000 · $0 of $500 on the ledger',
    );
    expect(screen.getByText('awaiting countersign').getAttribute('title')).toBe('Client agreement — awaiting countersign');
    expect(screen.getByText('15d').getAttribute('title')).toBe('15 days in this stage — past the 14-day mark.');
    expect(screen.getByRole('group', { name: 'On this build: Maya Levi' })).toBeTruthy();
  });

  it('reads its evidence only once asked to, and carries its place in its lane', async () => {
    const { rerender } = render(
      <ul>
        <ProjectCard project={project()} days={3} agreement={null} clientId={null} position={2} setSize={30} readsEvidence={false} />
      </ul>,
      { wrapper: dataProviders() },
    );
    const item = screen.getByRole('listitem');
    expect([item.getAttribute('aria-posinset'), item.getAttribute('aria-setsize')]).toEqual(['2', '30']);
    expect(screen.queryByText('reading evidence…')).toBeNull();
    rerender(
      <ul>
        <ProjectCard project={project()} days={3} agreement={null} clientId={null} position={2} setSize={30} />
      </ul>,
    );
    expect(await screen.findByText('No internal test imported')).toBeTruthy();
  });
});

describe('StageStrip', () => {
  const hop = (from: number, to: number) => ({ from_stage: from, to_stage: to }) as StageTransitionRow;
  const nodes = stageStrip({ stage: 5 }, [hop(0, 1), hop(1, 2), hop(2, 3), hop(3, 4), hop(4, 5), hop(5, 4), hop(4, 5), hop(5, 4), hop(4, 5)]);

  it('marks the current step and the stages come back to', () => {
    render(<StageStrip nodes={nodes} />);
    const list = screen.getByRole('list', { name: 'The seven pipeline stages' });
    const items = within(list).getAllByRole('listitem');
    expect(items).toHaveLength(7);
    expect(items[4].getAttribute('aria-current')).toBe('step');
    expect(items.map((i) => i.dataset.state)).toEqual(['done', 'done', 'done', 'done', 'current', 'ahead', 'ahead']);
    expect(within(items[3]).getByText('bounced back ×2')).toBeTruthy();
    expect(within(items[4]).getByText('×3')).toBeTruthy();
  });

  it('titles a marker with its owner and its visits', () => {
    expect(stageNodeTitle(nodes[4])).toBe('Build stage 5 — QA review · tr-qa · entered 3 times');
    expect(stageNodeTitle(nodes[0])).toBe('Build stage 1 — Brief · Client Manager');
    expect(stageReturnMark(nodes[0])).toBeNull();
    expect(stageReturnMark({ ...nodes[3], bouncedIn: 1 })).toEqual({ bounced: true, text: 'bounced back' });
  });
});

describe('GateChecklist', () => {
  const allRed: GateCheck[] = [
    { code: 'GATE_NO_SIGNED_AGREEMENT', label: 'A signed client agreement exists', ok: false },
    { code: 'GATE_PLAN_NOT_APPROVED', label: 'The plan is approved and linked', ok: false },
    { code: 'GATE_DIRECT_STAGE_WRITE', label: 'A code without a remedy', ok: false },
  ];

  it('lists every red check with its code and remedy; an attestation remedy calls back', () => {
    const onAttestation = vi.fn();
    render(<GateChecklist checks={allRed} projectId="p1" onAttestation={onAttestation} />);
    expect(screen.getAllByText('not met')).toHaveLength(3);
    expect(screen.getByText('GATE_DIRECT_STAGE_WRITE')).toBeTruthy();
    expect(
      screen.getByRole('link', { name: 'Send the agreement for signature, or record a paper attestation' }).getAttribute('href'),
    ).toBe('#/projects/p1?focus=agreement');
    fireEvent.click(screen.getByRole('button', { name: 'Record the plan approval and its link' }));
    expect(onAttestation).toHaveBeenCalledWith('plan');
  });

  it('explains a bounce with no checks, and shows a met check without its code', () => {
    const { rerender } = render(<GateChecklist checks={[]} projectId="p1" />);
    expect(screen.getByText(NO_CHECKS_TEXT)).toBeTruthy();
    rerender(<GateChecklist checks={[{ ...allRed[0], ok: true }]} projectId="p1" />);
    expect(screen.getByText('met')).toBeTruthy();
    expect(screen.queryByText('GATE_NO_SIGNED_AGREEMENT')).toBeNull();
  });
});

describe('RefusalPanel', () => {
  const refusal: Refusal = {
    code: 'GATE_QA_BLOCKED',
    knownCode: 'GATE_QA_BLOCKED',
    sentence: 'QA run 3 still has 2 open blocker(s) — zero blockers is the Stage 5 gate.',
    fromDatabase: false,
    evidenceLine: 'QA run 3 BLOCKED, 2 open',
    hint: null,
    sqlState: 'P0001',
    toStage: 6,
  };

  it.each([
    [true, DEMO_FOOTNOTE],
    [false, BACKEND_FOOTNOTE],
  ])('prints the refusal with the footnote of its build (demo %s)', (demo, footnote) => {
    render(<RefusalPanel failure={{ kind: 'gate', refusal }} projectId="p1" demo={demo} />);
    expect(screen.getByText('Stage 6 refused')).toBeTruthy();
    expect(screen.getByText('GATE_QA_BLOCKED')).toBeTruthy();
    expect(screen.getByText(refusal.sentence)).toBeTruthy();
    expect(screen.getByText('This board was looking at: QA run 3 BLOCKED, 2 open')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Fix the blockers, re-run tr-qa, import the new run' })).toBeTruthy();
    expect(screen.getByText(footnote)).toBeTruthy();
  });

  it('keeps an unknown code raw and offers no remedy; a failure that is no refusal says so', () => {
    const unknown: AdvanceFailure = { kind: 'gate', refusal: { ...refusal, code: 'GATE_MOON', knownCode: null, evidenceLine: null } };
    const { rerender } = render(<RefusalPanel failure={unknown} projectId="p1" demo={false} />);
    expect(screen.getByText('GATE_MOON')).toBeTruthy();
    expect(screen.queryByRole('link')).toBeNull();
    rerender(
      <RefusalPanel failure={{ kind: 'other', failure: { message: 'The backend did not answer. Nothing moved.' } }} projectId="p1" demo />,
    );
    expect(screen.getByText('Nothing moved')).toBeTruthy();
    expect(screen.getByText('The backend did not answer. Nothing moved.')).toBeTruthy();
  });
});

describe('TransitionList', () => {
  const t = (over: Partial<StageTransitionRow>): StageTransitionRow =>
    ({
      id: Math.random().toString(36),
      project_id: 'p1',
      from_stage: 0,
      to_stage: 1,
      actor_id: 'u1',
      actor_role: 'cm',
      note: null,
      evidence: {},
      created_at: '2026-08-01T09:00:00Z',
      ...over,
    }) as StageTransitionRow;
  const names = actorNameFrom(new Map([['u1', 'Maya Levi']]));

  it('shows a creation receipt, a bounce set apart, and the actor by name or as gone', () => {
    const { container } = render(
      <TransitionList
        actorName={names}
        transitions={[
          t({ from_stage: 5, to_stage: 4, actor_id: 'gone', actor_role: 'qa', note: 'The checkout 500s on submit.', evidence: { bounce: true, from_stage: 5, to_stage: 4 } }),
          t({ from_stage: 4, to_stage: 5, actor_id: null, actor_role: 'dev', evidence: { run_number: 2, commit_sha: 'ABCDEF1234' } }),
          t({}),
        ]}
      />,
    );
    const rows = container.querySelectorAll('li');
    expect(rows).toHaveLength(3);
    expect(rows[0].dataset.bounce).toBe('true');
    expect(within(rows[0] as HTMLElement).getByText('bounce')).toBeTruthy();
    expect(rows[0].textContent).toContain('A former member · QA');
    expect(rows[1].textContent).toContain('Unknown actor · Developer');
    expect(within(rows[1] as HTMLElement).getByText('ABCDEF1')).toBeTruthy();
    expect(rows[2].textContent).toContain('Created');
    expect(rows[2].textContent).toContain('1 · Brief');
    expect(rows[2].textContent).toContain('Maya Levi · Client Manager');
  });

  it('says so when the project has not moved', () => {
    render(<TransitionList transitions={[]} actorName={names} />);
    expect(screen.getByText('No transitions yet')).toBeTruthy();
  });
});

describe('ProjectBriefTab', () => {
  const brief = (version: string, status: BriefRow['status'], over: Partial<BriefRow> = {}) =>
    ({ id: version, version, status, signed_at: null, updated_at: '2026-08-03T10:00:00Z', ...over }) as BriefRow;

  it.each<[string, BriefRow[], boolean, string, string]>([
    ['no version', [], true, 'Start the brief', '0 versions'],
    ['an author', [brief('1.0', 'draft')], true, 'Open the builder', '1 version'],
    ['a reader', [brief('1.1', 'draft'), brief('1.0', 'amended')], false, 'Read the brief', '2 versions'],
  ])('%s gets the door %s', (_, briefs, mayAuthor, door, count) => {
    render(<ProjectBriefTab projectId="p1" briefs={briefs} pending={false} mayAuthor={mayAuthor} />);
    expect(screen.getByRole('link', { name: door }).getAttribute('href')).toBe('#/projects/p1/brief');
    expect(screen.getByText(count)).toBeTruthy();
  });

  it('dates a signed version by its signing and lists newest first as given', () => {
    render(
      <ProjectBriefTab
        projectId="p1"
        pending={false}
        briefs={[brief('1.1', 'signed', { signed_at: '2026-08-20T10:00:00Z' }), brief('1.0', 'amended')]}
      />,
    );
    const items = screen.getAllByRole('listitem');
    expect(items[0].textContent).toContain('v1.1');
    expect(items[0].textContent).toContain('Signed 20 Aug 2026');
    expect(items[1].textContent).toContain('Updated 3 Aug 2026');
  });

  it.each([
    ['1.01', 'v1.1'],
    ['abc', 'abc'],
  ])('shows a stored version %j as %j', (stored, shown) => {
    render(<ProjectBriefTab projectId="p1" pending={false} briefs={[brief(stored, 'draft')]} />);
    expect(within(screen.getByRole('listitem')).getByText(shown)).toBeTruthy();
  });

  it('says reading while the versions are on their way', () => {
    render(<ProjectBriefTab projectId="p1" briefs={[]} pending />);
    expect(screen.getByText('reading…')).toBeTruthy();
    expect(screen.queryByText('No brief yet')).toBeNull();
  });
});

describe('BoardLanes', () => {
  it('draws a long lane a window at a time, keeping its count, and Tab into the last card draws the next window', async () => {
    const { BoardLanes, LANE_WINDOW, laneFold } = await import('./BoardLanes');
    const first = laneFold(window.innerHeight);
    const { buildBoard } = await import('./model');
    const many = Array.from({ length: 30 }, (_, i) => project({ id: `p${i}`, name: `Build ${String(i).padStart(2, '0')}`, stage: 2 }));
    const board = buildBoard(many);
    render(
      <BoardLanes
        columns={board.columns}
        renderCard={(p) => (
          <li key={p.id}>
            <a href={`#/projects/${p.id}`}>{p.name}</a>
          </li>
        )}
      />,
    );
    const lane = screen.getByRole('region', { name: 'Build stage 2 — Planning' });
    expect(within(lane).getByText('30')).toBeTruthy();
    const list = within(lane).getByRole('list', { name: '30 projects' });
    expect(within(list).getAllByRole('link')).toHaveLength(first);
    fireEvent.focus(within(list).getByRole('link', { name: `Build ${String(first - 1).padStart(2, '0')}` }));
    expect(within(list).getAllByRole('link')).toHaveLength(first + LANE_WINDOW);
    expect(screen.getByText('Nothing in Brief.')).toBeTruthy();
  });
});

describe('BoardTiles', () => {
  const projects = [
    { id: 'a', name: 'Olive Row — ordering', stage: 2, status: 'active' },
    { id: 'b', name: 'Kettle & Crumb website', stage: 3, status: 'active' },
  ] as ProjectRow[];
  const tile = (label: string) => screen.getByText(label).parentElement!.textContent;

  it.each<[string, [string, number][], string, string]>([
    ['no history has answered', [], 'No movement—', 'Longest wait—'],
    ['one history of two has answered', [['a', 30]], 'No movement—', 'Longest wait—'],
    ['every history has answered', [['a', 30], ['b', 2]], 'No movement1Waiting on a person', 'Longest wait30dOlive Row — ordering'],
    ['every history has answered, nobody waits long', [['a', 3], ['b', 2]], 'No movement0Nothing is waiting too long', 'Longest wait3dOlive Row — ordering'],
  ])('when %s', (_, days, noMovement, longestWait) => {
    render(<BoardTiles stats={boardStats(projects, new Map(days))} />);
    expect(tile('No movement')).toBe(noMovement);
    expect(tile('Longest wait')).toBe(longestWait);
    expect(tile('Active')).toBe('Active2Projects on the board');
  });
});
