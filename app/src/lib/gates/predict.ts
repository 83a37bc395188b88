import { GATE_MESSAGES, type GateCode } from './codes';
import { gateChecks, type GateCheck, type GateEvidence } from './evidence';
import { gateMoveRoles, isBounce, isPipelineStage } from './pipeline';

export type GatePrediction =
  | {
      readonly ok: true;
      readonly toStage: number;
      readonly bounce: boolean;
      readonly checks: readonly GateCheck[];
    }
  | {
      readonly ok: false;
      readonly toStage: number;
      readonly bounce: boolean;
      readonly code: GateCode;
      readonly message: string;
      readonly checks: readonly GateCheck[];
    };

/**
 * What the gate would answer for a move to `toStage`. The ladder's order is
 * the backend's (identity, shape, sequence, role, bounce note, evidence): it
 * decides which code a caller sees when several conditions fail at once.
 * Never throws; every bad input becomes a refusal.
 */
export function predictGate(toStage: number, evidence: GateEvidence): GatePrediction {
  const project = evidence.project;
  const from = project ? project.stage : 0;
  const bounce = isBounce(from, toStage);
  const checks = gateChecks(toStage, evidence);

  const refuse = (code: GateCode): GatePrediction => ({
    ok: false,
    toStage,
    bounce,
    code,
    message: GATE_MESSAGES[code],
    checks,
  });

  if (evidence.authenticated === false) return refuse('GATE_NOT_AUTHENTICATED');
  const role = evidence.role;
  if (role == null) return refuse('GATE_INACTIVE');
  if (!isPipelineStage(toStage)) return refuse('GATE_STAGE_RANGE');
  if (project == null) return refuse('GATE_PROJECT_NOT_FOUND');
  if (project.status === 'archived') return refuse('GATE_PROJECT_ARCHIVED');
  if (toStage === from) return refuse('GATE_NO_OP');
  if (!bounce && toStage !== from + 1) return refuse('GATE_SEQUENCE');
  if (!gateMoveRoles(from, toStage).includes(role)) return refuse('GATE_ROLE');
  if (bounce) {
    if (evidence.note == null || evidence.note.trim() === '') return refuse('GATE_BOUNCE_NOTE_REQUIRED');
    // A bounce demands no evidence: it is the move made when the evidence turned out wrong.
    return { ok: true, toStage, bounce, checks: [] };
  }
  const failing = checks.find((c) => !c.ok);
  if (failing) return refuse(failing.code);
  return { ok: true, toStage, bounce, checks };
}
