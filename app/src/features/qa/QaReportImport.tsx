// A fresh QA-REPORT.md, parsed and shown for confirmation; one press archives it.
import { useState } from 'react';
import { Button } from '@/components/ui/Button';
import { Spinner } from '@/components/ui/Spinner';
import { useToast } from '@/components/ui/Toast';
import { hasErrors } from '@/lib/evidence';
import type { ProjectRow } from '@/lib/supabase';
import { qaArchiveSentence, qaReportPayload, refusalText } from '@/features/evidence/archiving';
import { ConfirmPanel } from '@/features/evidence/ConfirmPanel';
import { nextRunNumber, useEvidenceLanes, useImportQaReport } from '@/features/evidence/useEvidence';
import { useLongParse } from '@/features/evidence/useLongParse';

export interface QaReportImportProps {
  project: ProjectRow;
  /** The report exactly as the run left it. */
  text: string;
  onConfirm: () => void;
  onImported: () => void;
  onFailed: (detail: string) => void;
}

export function QaReportImport({ project, text, onConfirm, onImported, onFailed }: QaReportImportProps) {
  const lanes = useEvidenceLanes(project.id);
  const importReport = useImportQaReport(project.id);
  const { toast } = useToast();
  const [pressed, setPressed] = useState(false);
  const parse = useLongParse('qa_report', text);

  if (parse === null) {
    return (
      <p role="status" className="flex items-center gap-2 text-fg-muted">
        <Spinner />
        Parsing QA-REPORT.md…
      </p>
    );
  }
  if (!parse.ok) {
    return (
      <div role="alert" className="flex flex-col gap-2">
        <p className="font-medium">This QA-REPORT.md could not be parsed</p>
        <p className="text-fg-muted">
          The run exited cleanly and wrote a report, but its structure could not be read. Open it on the Evidence screen to
          import it with hand-entered fields — the file is not lost.
        </p>
        <ul className="list-disc ps-5">
          {parse.problems.slice(0, 4).map((p, i) => (
            <li key={i}>{p.message}</li>
          ))}
        </ul>
      </div>
    );
  }
  if (parse.value.kind !== 'qa_report') return null;
  const run = parse.value.value.latest;
  const archived = lanes.data?.qaReports ?? [];
  const blocked = hasErrors(parse.problems);
  const stated = run.runNumber;
  const consequence =
    stated !== null && archived.some((r) => r.run_number === stated)
      ? `Run ${stated} is already archived on this project — importing it again changes nothing.`
      : qaArchiveSentence(stated ?? nextRunNumber(archived), run);

  const archive = async () => {
    setPressed(true);
    onConfirm();
    try {
      const outcome = await importReport.mutateAsync({ payload: qaReportPayload(run), rawMarkdown: text });
      const n = outcome.row.run_number;
      toast(
        outcome.alreadyArchived
          ? { title: `QA run ${n} is already archived`, description: 'Nothing was written — the archive already holds this run.', tone: 'neutral' }
          : { title: `QA run ${n} archived`, description: 'The report is stored verbatim alongside the parse. The gate reads it from the archive.', tone: 'ok' },
      );
      onImported();
    } catch (e) {
      const sentence = refusalText(e, 'The import did not go through.');
      toast({ title: 'Not archived', description: sentence, tone: 'danger', duration: 0 });
      onFailed(sentence);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <ConfirmPanel
        parse={parse.value}
        problems={parse.problems}
        consequence={blocked ? `This report cannot be archived as it stands. ${consequence}` : consequence}
        previousQaRun={archived[0] ?? null}
        sourceName="QA-REPORT.md"
      />
      <div className="flex flex-wrap items-center gap-3">
        <Button onClick={() => void archive()} disabled={blocked || pressed || !lanes.data}>
          Import to evidence
        </Button>
        {blocked && (
          <span className="text-danger-text">
            This report contradicts itself — the database will refuse it, exactly as the evidence dialog would.
          </span>
        )}
      </div>
    </div>
  );
}
