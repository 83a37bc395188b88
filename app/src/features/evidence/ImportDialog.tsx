// The one way evidence enters the archive: a file or pasted text, a parse,
// a confirm screen, and only then a write. A parse that fails never blocks
// archiving: four hand-entered fields take over, and the file is stored
// verbatim on every path.
import { useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { FileUp, Upload } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { FieldRow } from '@/components/ui/field';
import { SegmentedControl } from '@/components/ui/SegmentedControl';
import { Spinner } from '@/components/ui/Spinner';
import { TextArea } from '@/components/ui/TextArea';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { policyAllows, type WritePolicyName } from '@/lib/data';
import { formatCount, plural } from '@/lib/format';
import {
  detectEvidenceKind,
  EVIDENCE_KINDS,
  EVIDENCE_LABELS,
  hasErrors,
  parseEvidence,
  type EvidenceKind,
  type EvidenceParse,
  type KindGuess,
  type ParseResult,
  type Problem,
} from '@/lib/evidence';
import { can } from '@/lib/roles';
import type { QaVerdict, InternalTestStatus } from '@/lib/supabase';
import { consequenceSentence, internalTestPayload, qaReportPayload, refusalText, releaseHandoffPayload } from './archiving';
import { ConfirmPanel } from './ConfirmPanel';
import { afterPaint, GUESS_PAUSE_MS, LARGE_TEXT_CHARS, PASTE_CHARS, readEvidenceText } from './largeText';
import { EMPTY_MANUAL, ManualFallback, manualIsComplete, type ManualFields } from './ManualFallback';
import { editsText, refusedKeysLine, TYPING_WAITS } from './pasteGate';
import { pickerNote, pickEvidenceFile, EVIDENCE_FILE_HINT } from './pickEvidenceFile';
import { useImportInternalTest, useImportQaReport, useImportReleaseHandoff, type EvidenceLanes } from './useEvidence';

export const IMPORT_POLICY: Readonly<Record<EvidenceKind, WritePolicyName>> = {
  internal_test: 'internal_tests_insert',
  qa_report: 'qa_reports_insert',
  release_handoff: 'release_handoffs_insert',
};

export type ImportStep =
  | { readonly at: 'source' }
  | { readonly at: 'confirm'; readonly parse: EvidenceParse; readonly problems: readonly Problem[] }
  | { readonly at: 'manual'; readonly reason: string };

const DETECT_HINT = 'Pick a file or paste the markdown — the type is detected from either.';
const SAMPLE_HEADING = '## Run 3 — 2026-12-01 — **PASS**';

interface SourceTextProps {
  text: string;
  onText: (next: string) => void;
  /** A long paste of `chars` characters in all: `write` puts it into the box. */
  onLongPaste: (chars: number, write: () => void) => void;
  /** A key that would have changed the text was refused while a long paste came in. */
  onRefused: () => void;
  /** The person changed the text in the box. */
  onEdited: () => void;
  readOnly: boolean;
  /** A long paste is on its way in, until the box has been drawn with it. */
  busy: boolean;
}

// The box is the text's one copy while the user edits it: React writing a
// text of megabytes back into the element on every change copies it twice
// per keystroke, so the box is written only when the text comes from
// elsewhere (a picked file, Back, a reset) and the dialog follows the box.
function SourceText({ text, onText, onLongPaste, onRefused, onEdited, readOnly, busy }: SourceTextProps) {
  const ref = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el.value !== text) el.value = text;
  }, [text]);
  // A long paste holds the box from its paste event, before any render, until
  // the dialog says it is in. Laying the text out holds the page, and keys
  // pressed meanwhile are delivered only after it: their time stamps (when
  // they were pressed) tell them apart from keys pressed once it was in.
  const held = useRef(false);
  const inAt = useRef(Number.NEGATIVE_INFINITY);
  useLayoutEffect(() => {
    if (busy || !held.current) return;
    held.current = false;
    inAt.current = performance.now();
  }, [busy]);
  const refusing = (event: { timeStamp: number }) => held.current || event.timeStamp < inAt.current;
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    // Whatever else would put text in (a composition, a drop, a dictation) waits too.
    const hold = (event: Event) => {
      if (held.current) event.preventDefault();
    };
    el.addEventListener('beforeinput', hold);
    return () => el.removeEventListener('beforeinput', hold);
  }, []);
  const refuseKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!refusing(event) || !editsText(event)) return;
    event.preventDefault();
    onRefused();
  };
  // A long paste goes straight into the box's value: the web view's own paste
  // edits it in line by line, which took WebKit over twenty seconds for three
  // megabytes. Such a paste is then not one of the box's undo steps; a short
  // one still is. Laying the text out in the box still holds the page for a
  // while, so the dialog draws that it is working before the box is written.
  const pasteLong = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const el = event.currentTarget;
    if (refusing(event)) {
      event.preventDefault();
      onRefused();
      return;
    }
    const pasted = event.clipboardData.getData('text/plain');
    if (el.readOnly || pasted.length < LARGE_TEXT_CHARS) return;
    event.preventDefault();
    held.current = true;
    const { selectionStart: from, selectionEnd: to, value } = el;
    const next = value.slice(0, from) + pasted + value.slice(to);
    onLongPaste(next.length, () => {
      el.value = next;
      el.setSelectionRange(from + pasted.length, from + pasted.length);
      onText(next);
    });
  };
  return (
    <TextArea
      ref={ref}
      // The source step is where the text comes in: the dialog opens, and
      // comes Back, with the focus here, so a paste straight away lands in it.
      data-autofocus=""
      mono
      rows={12}
      placeholder={SAMPLE_HEADING}
      readOnly={readOnly}
      aria-busy={busy || undefined}
      onKeyDown={refuseKey}
      onPaste={pasteLong}
      onChange={(e) => {
        onEdited();
        onText(e.target.value);
      }}
      // A file's source is not prose to check, and the mono face's ligatures
      // multiply the cost of laying out a long text.
      spellCheck={false}
      className="[font-variant-ligatures:none]"
    />
  );
}

export interface ImportDialogProps {
  open: boolean;
  onClose: () => void;
  projectId: string;
  projectLabel: string;
  lanes: EvidenceLanes | undefined;
}

export function ImportButton({ onClick, disabled }: { onClick: () => void; disabled?: boolean }) {
  return (
    <Button iconStart={Upload} onClick={onClick} disabled={disabled}>
      Import evidence
    </Button>
  );
}

interface Written {
  id: string;
  run_number?: number;
  version?: number;
}

export function ImportDialog({ open, onClose, projectId, projectLabel, lanes }: ImportDialogProps) {
  const { session } = useSession();
  const role = session?.profile.role ?? null;
  const { toast } = useToast();
  const imports = {
    internal_test: useImportInternalTest(projectId),
    qa_report: useImportQaReport(projectId),
    release_handoff: useImportReleaseHandoff(projectId),
  };

  const [kind, setKind] = useState<EvidenceKind>('qa_report');
  const [kindChosen, setKindChosen] = useState(false);
  const [text, setText] = useState('');
  const [sourceName, setSourceName] = useState<string | null>(null);
  const [reason, setReason] = useState<string | null>(null);
  const [step, setStep] = useState<ImportStep>({ at: 'source' });
  const [manual, setManual] = useState<ManualFields>(EMPTY_MANUAL);
  const [writing, setWriting] = useState(false);
  const [parsing, setParsing] = useState(false);
  // The characters of a long paste not yet in the box, and the keys refused meanwhile.
  const [pasting, setPasting] = useState<number | null>(null);
  const [refusedKeys, setRefusedKeys] = useState(0);
  // The text the type was last guessed for, and a count that moves on every
  // reset so a parse that finishes after the dialog closed is dropped.
  const guessedFor = useRef('');
  const generation = useRef(0);
  // A paste or a picked file is guessed at once; typing, once it pauses.
  const guessDelay = useRef(0);

  const mayImportAny = can(role, 'evidence.import') || can(role, 'handoff.import');
  const allowed = (k: EvidenceKind) => policyAllows(IMPORT_POLICY[k], role);

  const reset = () => {
    setKind('qa_report');
    setKindChosen(false);
    setText('');
    setSourceName(null);
    setReason(null);
    setStep({ at: 'source' });
    setManual(EMPTY_MANUAL);
    setParsing(false);
    setPasting(null);
    setRefusedKeys(0);
    guessedFor.current = '';
    generation.current += 1;
  };
  const close = () => {
    if (writing) return;
    reset();
    onClose();
  };

  // The guess sets the type until the user picks one by hand.
  const takeGuess = (forText: string, guessed: KindGuess) => {
    guessedFor.current = forText;
    setReason(forText.trim() === '' ? null : guessed.reason);
    if (!kindChosen && guessed.kind) setKind(guessed.kind);
  };

  // A file and a paste take one road.
  const takeText = (next: string, name: string | null) => {
    guessDelay.current = Math.abs(next.length - text.length) > PASTE_CHARS ? 0 : GUESS_PAUSE_MS;
    setText(next);
    if (name !== null) setSourceName(name);
    if (next.length < LARGE_TEXT_CHARS) takeGuess(next, detectEvidenceKind(next, (name ?? sourceName) ?? undefined));
    else setReason(null);
  };

  // A long text is guessed away from the page.
  useEffect(() => {
    if (text.length < LARGE_TEXT_CHARS || guessedFor.current === text || parsing) return;
    let current = true;
    const timer = window.setTimeout(() => {
      void readEvidenceText({ text, name: sourceName, guess: true }).then((answer) => {
        if (current && answer.guess) takeGuess(text, answer.guess);
      });
    }, guessDelay.current);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
  }, [text, sourceName, parsing, kindChosen]);

  // The frame that says the paste is being taken is drawn before the box
  // takes it, and the paste is in once the box has been drawn holding it.
  const takeLongPaste = (chars: number, write: () => void) => {
    const started = generation.current;
    setPasting(chars);
    setRefusedKeys(0);
    afterPaint(() => {
      if (generation.current !== started) return;
      write();
      afterPaint(() => {
        if (generation.current === started) setPasting(null);
      });
    });
  };

  const choose = async () => {
    const picked = await pickEvidenceFile();
    if (picked.ok) takeText(picked.file.text, picked.file.name);
    else if (!picked.cancelled) toast({ title: 'Could not read that file', description: picked.error, tone: 'danger' });
  };

  const showParse = (as: EvidenceKind, parsed: ParseResult<EvidenceParse>) => {
    if (parsed.ok) setStep({ at: 'confirm', parse: parsed.value, problems: parsed.problems });
    else {
      setManual({ ...EMPTY_MANUAL, kind: as, status: '' });
      setStep({ at: 'manual', reason: parsed.problems.map((p) => p.message).join(' ') });
    }
  };

  const preview = () => {
    if (text.length < LARGE_TEXT_CHARS) return showParse(kind, parseEvidence(kind, text));
    // The text stays as it is until the parse is done (the area is read-only meanwhile).
    setParsing(true);
    const started = generation.current;
    const pending = guessedFor.current !== text;
    void readEvidenceText({ text, name: sourceName, guess: pending, parseAs: { kind, chosen: kindChosen } }).then((answer) => {
      if (generation.current !== started) return;
      if (answer.guess) takeGuess(text, answer.guess);
      showParse(answer.kind ?? kind, answer.parsed!);
      setParsing(false);
    });
  };

  const write = async (k: EvidenceKind, run: () => Promise<{ row: Written; alreadyArchived: boolean }>) => {
    setWriting(true);
    try {
      const { row, alreadyArchived } = await run();
      const which = k === 'release_handoff' ? `v${row.version}` : `run ${row.run_number}`;
      toast(
        alreadyArchived
          ? {
              title: `${EVIDENCE_LABELS[k]} ${which} is already archived`,
              description: 'Nothing was written — the archive already holds this run, so re-importing the same file is safe.',
              tone: 'neutral',
            }
          : { title: `${EVIDENCE_LABELS[k]} ${which} archived`, description: `${projectLabel}. The file is stored verbatim alongside the parse.`, tone: 'ok' },
      );
      setWriting(false);
      reset();
      onClose();
    } catch (e) {
      setWriting(false);
      toast({ title: 'Not archived', description: refusalText(e, 'The import did not go through.'), tone: 'danger', duration: 0 });
    }
  };

  const archiveParse = (parse: EvidenceParse) => {
    const rawMarkdown = text;
    switch (parse.kind) {
      case 'internal_test':
        return write('internal_test', () => imports.internal_test.mutateAsync({ payload: internalTestPayload(parse.value), rawMarkdown }));
      case 'qa_report':
        return write('qa_report', () => imports.qa_report.mutateAsync({ payload: qaReportPayload(parse.value.latest), rawMarkdown }));
      case 'release_handoff':
        return write('release_handoff', () => imports.release_handoff.mutateAsync({ payload: releaseHandoffPayload(parse.value), rawMarkdown }));
    }
  };

  const archiveManual = () => {
    const rawMarkdown = text;
    switch (manual.kind) {
      case 'internal_test':
        // The count is not stored, so the gate reads a hand-entered run as hollow.
        return write('internal_test', () =>
          imports.internal_test.mutateAsync({ payload: { items: [], status: manual.status as InternalTestStatus }, rawMarkdown }),
        );
      case 'qa_report':
        return write('qa_report', () =>
          imports.qa_report.mutateAsync({
            payload: {
              verdict: manual.status as QaVerdict,
              blockersOpen: manual.count === '' ? 0 : Number(manual.count),
              verdictLine: `Hand-entered: ${manual.note.trim()}`,
            },
            rawMarkdown,
          }),
        );
      case 'release_handoff':
        return write('release_handoff', () => imports.release_handoff.mutateAsync({ payload: { envTable: [] }, rawMarkdown }));
    }
  };

  let title = 'Import evidence';
  let description: string | undefined = `${projectLabel} — the app reads INTERNAL-TEST.md, QA-REPORT.md and RELEASE-HANDOFF.md. It never writes them.`;
  let body;
  let footer;
  if (step.at === 'source') {
    body = (
      <div className="flex flex-col gap-4">
        {!mayImportAny && (
          <p role="alert" className="text-danger-text">
            Your role cannot import evidence. The database will refuse the write regardless of what this dialog offers.
          </p>
        )}
        <FieldRow id="evidence-kind" label="Type" kind="group" hint={reason ?? DETECT_HINT}>
          <SegmentedControl
            value={kind}
            disabled={parsing}
            options={EVIDENCE_KINDS.map((k) => ({ value: k, label: EVIDENCE_LABELS[k] }))}
            onValueChange={(v) => {
              setKind(v as EvidenceKind);
              setKindChosen(true);
            }}
          />
        </FieldRow>
        {!allowed(kind) && mayImportAny && (
          <p className="text-warn-text">{EVIDENCE_LABELS[kind]} rows are inserted by another role. The write will be refused.</p>
        )}
        <div className="flex flex-col gap-1">
          <div className="flex flex-wrap items-center gap-3">
            <Button variant="secondary" iconStart={FileUp} onClick={() => void choose()} disabled={parsing || pasting !== null}>
              Choose a file…
            </Button>
            <span className="text-sm text-fg-muted">{EVIDENCE_FILE_HINT}</span>
          </div>
          <p className="text-sm text-fg-muted">{pickerNote()}</p>
        </div>
        <FieldRow
          id="evidence-text"
          label="or paste it"
          hint={
            sourceName
              ? `Loaded from ${sourceName}. Edit it here and the edited text is what gets archived.`
              : 'Pasted markdown is archived exactly as typed here.'
          }
        >
          <SourceText
            text={text}
            onText={(next) => takeText(next, null)}
            onLongPaste={takeLongPaste}
            onRefused={() => setRefusedKeys((n) => n + 1)}
            onEdited={() => setRefusedKeys(0)}
            readOnly={parsing || pasting !== null}
            busy={pasting !== null}
          />
          {(pasting !== null || refusedKeys > 0) && (
            <p aria-live="polite" className="text-sm text-warn-text">
              {pasting !== null ? TYPING_WAITS : refusedKeysLine(refusedKeys)}
            </p>
          )}
        </FieldRow>
      </div>
    );
    footer = (
      <>
        {pasting === null ? (
          <span className="me-auto text-sm text-fg-muted">{formatCount(text.length)} {plural(text.length, 'character')} ready</span>
        ) : (
          <span role="status" className="me-auto inline-flex items-center gap-2 text-sm text-fg-muted">
            <Spinner />
            Pasting {formatCount(pasting)} {plural(pasting, 'character')}…
          </span>
        )}
        <Button variant="ghost" onClick={close}>
          Cancel
        </Button>
        <Button onClick={preview} disabled={text.trim() === '' || pasting !== null} loading={parsing}>
          {parsing ? 'Parsing…' : 'Parse and preview'}
        </Button>
      </>
    );
  } else if (step.at === 'confirm') {
    title = 'Confirm before archiving';
    description = undefined;
    const blocked = hasErrors(step.problems);
    const consequence = consequenceSentence(step.parse, lanes);
    body = (
      <ConfirmPanel
        parse={step.parse}
        problems={step.problems}
        consequence={blocked ? `This cannot be archived as it stands. ${consequence}` : consequence}
        previousQaRun={lanes?.qaReports[0] ?? null}
        sourceName={sourceName}
      />
    );
    footer = (
      <>
        {blocked && <span className="me-auto text-sm text-danger-text">This file contradicts itself — see the refusal above.</span>}
        <Button
          variant="ghost"
          disabled={writing}
          onClick={() => {
            setManual({ ...EMPTY_MANUAL, kind: step.parse.kind });
            setStep({
              at: 'manual',
              reason: blocked
                ? 'The parse is sound and the document contradicts itself. Correct the fields the gates read; the file is still archived verbatim.'
                : 'You are overriding the parse. The file is still archived verbatim.',
            });
          }}
        >
          Use manual fields
        </Button>
        <Button onClick={() => void archiveParse(step.parse)} disabled={blocked || !allowed(step.parse.kind) || !lanes} loading={writing}>
          {writing ? 'Archiving…' : 'Archive'}
        </Button>
      </>
    );
  } else {
    title = 'Archive with manual fields';
    description = undefined;
    body = <ManualFallback value={manual} onChange={setManual} reason={step.reason} />;
    footer = (
      <>
        <Button variant="ghost" disabled={writing} onClick={() => setStep({ at: 'source' })}>
          Back
        </Button>
        <Button onClick={() => void archiveManual()} disabled={!manualIsComplete(manual) || !allowed(manual.kind)} loading={writing}>
          {writing ? 'Archiving…' : 'Archive anyway'}
        </Button>
      </>
    );
  }

  return (
    <Dialog open={open} onClose={close} title={title} description={description} size="lg" dismissible={!writing} footer={footer} step={step.at}>
      {body}
    </Dialog>
  );
}
