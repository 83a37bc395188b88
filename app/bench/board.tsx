// The board benchmark's page: the real application over a demo store seeded
// with `?projects=N` projects (a thousand by default). Built by
// bench/measure-board.mjs, never shipped.
import '@/lib/zodSetup';
import { ENV } from '@/lib/env';
import { loadClient } from '@/lib/supabase/client';
import { bootTheme } from '@/lib/theme';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@/styles/index.css';
import { App } from '@/App';
import { demoState, DEMO_IDS as ID } from '@/lib/demo';
import type { ProjectRow, StageTransitionRow } from '@/lib/supabase';

const BENCH_PROJECTS = Number(new URLSearchParams(window.location.search).get('projects') ?? 1000);
const DAY_MS = 86_400_000;

// A small deterministic generator, so every run sees the same board.
function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function seedBoard(count: number): void {
  const state = demoState();
  const next = random(14);
  const now = Date.now();
  const people = [ID.ownerProfile, ID.cmProfile];
  const projects: ProjectRow[] = [];
  const transitions: StageTransitionRow[] = [];
  const template = state.projects[0]!;
  for (let i = 0; i < count; i += 1) {
    const roll = next();
    // About 3 in 100 archived, 1 in 100 at a stage this build does not know.
    const status: ProjectRow['status'] = roll < 0.03 ? 'archived' : 'active';
    const stage = roll > 0.99 ? 9 : 1 + Math.floor(next() * 7);
    const ageDays = Math.floor(next() * 40);
    const created = new Date(now - (ageDays + stage * 3) * DAY_MS).toISOString();
    const id = `bench-${i}`;
    projects.push({
      ...template,
      id,
      slug: `bench-${i}`,
      name: `Bench build ${i}`,
      client_name: `Client ${i % 97}`,
      client_id: null,
      stage,
      status,
      cm_id: people[i % 2] ?? null,
      dev_id: null,
      created_at: created,
      updated_at: created,
    });
    transitions.push({
      id: `bench-t-${i}-0`,
      project_id: id,
      from_stage: 0,
      to_stage: 1,
      actor_id: ID.cmProfile,
      actor_role: 'cm',
      note: null,
      evidence: {},
      created_at: created,
    });
    for (let s = 2; s <= Math.min(stage, 7); s += 1) {
      // Some projects sit long past the stall line in their current stage.
      const enteredDaysAgo = s === stage ? (i % 9 === 0 ? 20 + (i % 15) : ageDays) : ageDays + (stage - s) * 3;
      transitions.push({
        id: `bench-t-${i}-${s}`,
        project_id: id,
        from_stage: s - 1,
        to_stage: s,
        actor_id: ID.ownerProfile,
        actor_role: 'owner',
        note: null,
        evidence: {},
        created_at: new Date(now - enteredDaysAgo * DAY_MS).toISOString(),
      });
    }
  }
  state.projects = projects;
  state.transitions = transitions;
  state.payments = [];
}

seedBoard(BENCH_PROJECTS);
bootTheme();
const root = document.getElementById('root');
if (!root) throw new Error('Tolvaran Plim: #root is missing from the bench page.');
// As in the shipped boot: the backend's client is loaded before the first render.
void loadClient(ENV).then(() =>
  createRoot(root).render(
    <StrictMode>
      <App env={ENV} />
    </StrictMode>,
  ),
);
