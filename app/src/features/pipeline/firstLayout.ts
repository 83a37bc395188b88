// The lanes as a board draws them before any history has arrived (every
// project 0 days in, so by name), kept per list of projects: the frame lays
// them out ahead of a visit, since sorting ten thousand names is most of a
// frame and the first render need not pay it.
import type { ProjectRow } from '@/lib/supabase';
import { buildBoard, type Board } from './model';

const laidOut = new WeakMap<readonly ProjectRow[], Board<ProjectRow>>();

export function firstBoard(projects: readonly ProjectRow[]): Board<ProjectRow> {
  let board = laidOut.get(projects);
  if (!board) {
    board = buildBoard(projects);
    laidOut.set(projects, board);
  }
  return board;
}
