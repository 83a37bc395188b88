// Economics: pure derivations over the pipeline's own records. Every function
// takes "now" where time matters; nothing here reads the backend.
export * from './format';
export * from './cycle';
export * from './rework';
export * from './briefHealth';
export * from './sessions';
export * from './rollup';

/** What the figures can and cannot claim, in the order the screen prints them. */
export const HONEST_LIMITS: readonly string[] = [
  'Cycle time comes from the append-only stage history: it starts when the project was created on the board, not at first client contact, and it measures wall-clock dwell in each stage, not effort.',
  'Human-gap time is a bounded estimate — an upper bound on attention between prompts, not a timesheet.',
  'Session metrics arrive only from machines that have bound a sessions folder and uploaded a window, so token, cost and hour figures are floors, not totals.',
  'AI cost is an estimate at current public API prices; model ids no tier recognises are priced at Sonnet rates and flagged.',
  'QA rounds count archived runs only: a run that was never imported into the evidence archive is not here.',
];

/** The volume panel's standing answer: no repository is read, so there is no figure — not a zero one. */
export const GIT_VOLUME = {
  available: false,
  reason: 'Git-volume metrics arrive with the repo binding (Pillar 1). Nothing here reads a repository yet.',
} as const;
