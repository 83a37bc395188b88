// What the import dialog asks of a long evidence file, as one pure task: the
// type guess, the parse, or both (the guess first, choosing the type to parse
// as unless the user picked one by hand). Runs in the evidence worker, or on
// the page where no worker can start.
import { detectEvidenceKind, parseEvidence, type EvidenceKind, type EvidenceParse, type KindGuess, type ParseResult } from '@/lib/evidence';

export interface EvidenceTask {
  readonly text: string;
  /** The picked file's name, for the guess. */
  readonly name: string | null;
  readonly guess: boolean;
  /** Parse as this type, or as the guess when the type was not picked by hand. */
  readonly parseAs?: { readonly kind: EvidenceKind; readonly chosen: boolean };
}

export interface EvidenceAnswer {
  readonly guess: KindGuess | null;
  /** The type the text was parsed as. */
  readonly kind: EvidenceKind | null;
  readonly parsed: ParseResult<EvidenceParse> | null;
}

/** `known` is a guess already made for this very text and name, used instead of guessing again. */
export function runEvidenceTask(task: EvidenceTask, known?: KindGuess): EvidenceAnswer {
  const guess = task.guess ? (known ?? detectEvidenceKind(task.text, task.name ?? undefined)) : null;
  if (!task.parseAs) return { guess, kind: null, parsed: null };
  const kind = !task.parseAs.chosen && guess?.kind ? guess.kind : task.parseAs.kind;
  return { guess, kind, parsed: parseEvidence(kind, task.text) };
}
