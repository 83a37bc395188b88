// Runs this app session started, by project: the native run outlives the
// panel, so a panel mounted again finds its run here and resumes watching
// (and can still abort it) instead of offering a second run the native side
// would refuse. Dropped once the run's outcome has been seen.
export interface LiveRun {
  readonly runId: string;
  readonly startedAtMs: number;
}

const runs = new Map<string, LiveRun>();

export const liveRuns = {
  get: (projectId: string): LiveRun | undefined => runs.get(projectId),
  set: (projectId: string, run: LiveRun): void => void runs.set(projectId, run),
  delete: (projectId: string): void => void runs.delete(projectId),
  clear: (): void => runs.clear(),
};
