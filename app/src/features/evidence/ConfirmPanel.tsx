// What a person sees before anything is archived: the consequence, the
// parser's notes, and every field the gates will read from this file.
import type { ReactNode } from 'react';
import { Check, Minus } from 'lucide-react';
import { Badge } from '@/components/ui/Badge';
import { StatusDot } from '@/components/ui/StatusDot';
import { MONO_LABEL, TONE_TEXT, type Tone } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { formatCount, formatDay } from '@/lib/format';
import {
  computeDelta,
  describeDelta,
  toFindingsPayload,
  type EvidenceParse,
  type InternalTestParse,
  type Problem,
  type QaRun,
  type ReleaseHandoffParse,
} from '@/lib/evidence';
import type { QaReportRow } from '@/lib/supabase';
import { problemSummary } from './archiving';
import { bounded, joinBounded, LIST_LIMIT, MoreLine } from './bounded';
import { DeltaBadges } from './DeltaView';
import { ProblemList } from './ProblemList';
import { findingStatusTone, severityTone } from './tones';

export interface ConfirmPanelProps {
  parse: EvidenceParse;
  problems: readonly Problem[];
  /** The sentence saying what will be written. */
  consequence: ReactNode;
  /** The newest archived QA run, for the delta. */
  previousQaRun: QaReportRow | null;
  /** The file's name when it came from disk. */
  sourceName?: string | null;
}

const NOT_STATED = 'not stated';

function Heading({ children }: { children: ReactNode }) {
  return <h4 className={cn(MONO_LABEL, 'text-fg-muted')}>{children}</h4>;
}

interface Fact {
  label: string;
  value: ReactNode;
  tone?: Tone;
}

function Facts({ facts }: { facts: readonly Fact[] }) {
  return (
    <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1">
      {facts.map((f) => (
        <div key={f.label} className="contents">
          <dt className="text-fg-muted">{f.label}</dt>
          <dd className={cn('min-w-0 break-words', f.tone && f.tone !== 'neutral' && TONE_TEXT[f.tone])}>{f.value}</dd>
        </div>
      ))}
    </dl>
  );
}

const orNot = (v: string | null | undefined) => (v == null || v.trim() === '' ? NOT_STATED : v);

const words = (text: string) => text.toLowerCase().split(/[^\p{L}\p{N}+]+/u).filter(Boolean).join(' ');

/** Whether a floor line says the item's label in other words; case and punctuation do not count. */
export function readFromOtherWords(label: string, matchedFrom: string | null): matchedFrom is string {
  return matchedFrom !== null && words(matchedFrom) !== words(label);
}

function ClaimedMark({ claimed }: { claimed: boolean }) {
  return claimed ? (
    <Check size={14} className="text-ok-text" aria-label="claimed" />
  ) : (
    <Minus size={14} className="text-fg-faint" aria-label="not claimed" />
  );
}

function InternalTestBody({ parse }: { parse: InternalTestParse }) {
  const extras = bounded(parse.extras, LIST_LIMIT);
  return (
    <>
      <Facts
        facts={[
          { label: 'Commit', value: parse.commitSha ? parse.commitSha.slice(0, 12) : NOT_STATED },
          { label: 'Branch', value: orNot(parse.branch) },
          { label: 'Run in file', value: parse.runNumber === null ? NOT_STATED : String(parse.runNumber) },
          { label: 'Date', value: orNot(parse.dates.run && formatDay(parse.dates.run)) },
          {
            label: 'Floor',
            value: `${parse.provenCount} of 8 claimed with evidence`,
            tone: parse.provenCount === 8 ? 'ok' : 'danger',
          },
        ]}
      />
      <table className="w-full text-left">
        <tbody className="divide-y divide-line">
          {parse.items.map((item) => (
            <tr key={item.key} className="align-top">
              <td className="py-1.5 pe-2">
                <ClaimedMark claimed={item.claimed} />
              </td>
              <td className="py-1.5 pe-3">
                {item.label}
                {readFromOtherWords(item.label, item.matchedFrom) && <span className="text-fg-muted"> read from “{item.matchedFrom}”</span>}
                {item.confidence === 'weak' && <span className="text-warn-text"> — check this</span>}
              </td>
              <td className="py-1.5">
                {item.claimed && item.evidence.trim() !== '' ? (
                  item.evidence
                ) : (
                  <span className="text-danger-text">none — the gate reads this as hollow</span>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {extras.shown.length > 0 && (
        <>
          <Heading>Beyond the floor</Heading>
          <ul className="flex flex-col gap-1">
            {extras.shown.map((x) => (
              <li key={`${x.line}-${x.title}`} className="flex items-start gap-2">
                <ClaimedMark claimed={x.claimed} />
                <span>
                  {x.title}
                  {x.evidence.trim() !== '' && <span className="text-fg-muted"> — {x.evidence}</span>}
                </span>
              </li>
            ))}
          </ul>
          <MoreLine count={extras.more} />
        </>
      )}
    </>
  );
}

function QaBody({ run, previous }: { run: QaRun; previous: QaReportRow | null }) {
  const ran = run.dimensions.filter((d) => d.ran).length;
  const delta = previous
    ? computeDelta(
        { runNumber: run.runNumber, findings: toFindingsPayload(run) },
        { runNumber: previous.run_number, findings: previous.findings },
      )
    : null;
  const findings = bounded(run.findings, LIST_LIMIT);
  return (
    <>
      <Facts
        facts={[
          { label: 'Verdict', value: run.verdict },
          { label: 'Open blockers', value: formatCount(run.blockersOpen), tone: run.blockersOpen === 0 ? 'ok' : 'danger' },
          { label: 'In one line', value: orNot(run.verdictLine) },
          { label: 'Commit', value: run.commitSha ? run.commitSha.slice(0, 12) : NOT_STATED },
          { label: 'Branch', value: orNot(run.branch) },
          { label: 'Date', value: orNot(run.runDate && formatDay(run.runDate)) },
          { label: 'Build type', value: orNot(run.buildType) },
          { label: 'Payments', value: orNot(run.paymentsMode) },
          { label: 'INTERNAL-TEST.md', value: run.internalTestGrade ?? NOT_STATED },
          { label: 'Dimensions', value: run.dimensions.length === 0 ? NOT_STATED : `${formatCount(ran)} of ${formatCount(run.dimensions.length)} ran` },
        ]}
      />
      <Heading>Findings · {formatCount(run.findings.length)}</Heading>
      {run.findings.length === 0 ? (
        <p className="text-fg-muted">No findings tables were read from this run.</p>
      ) : (
        <>
          <ul className="flex flex-col gap-1.5">
            {findings.shown.map((f) => (
              <li key={`${f.id}-${f.line}`} className="flex flex-wrap items-center gap-2">
                <span className="font-mono text-xs">{f.id}</span>
                <Badge tone={severityTone(f.severityRaw)}>{f.severityRaw || f.severity}</Badge>
                <span className="min-w-0 flex-1">
                  {f.title}
                  {f.dimension && <span className="text-fg-muted"> · {f.dimension}</span>}
                </span>
                <StatusDot tone={findingStatusTone(f.statusRaw)} label={f.statusRaw || f.status} showLabel />
              </li>
            ))}
          </ul>
          <MoreLine count={findings.more} />
        </>
      )}
      <Heading>Delta</Heading>
      {delta === null ? (
        <p className="text-fg-muted">First run on this project — no delta.</p>
      ) : (
        <div className="flex flex-col gap-1.5">
          <p>{describeDelta(delta)}</p>
          <DeltaBadges delta={delta} variant="confirm" />
        </div>
      )}
    </>
  );
}

function SectionChip({ present, children }: { present: boolean; children: ReactNode }) {
  return <Badge tone={present ? 'ok' : 'warn'}>{children}</Badge>;
}

function HandoffBody({ parse }: { parse: ReleaseHandoffParse }) {
  const unconfirmed = parse.publicUnconfirmed;
  const rows = bounded(parse.envTable, LIST_LIMIT);
  return (
    <>
      <Facts
        facts={[
          {
            label: 'Pack version',
            value: parse.version === null ? 'not stated — the archive assigns the next one' : String(parse.version),
          },
          { label: 'Env rows', value: formatCount(parse.envTable.length) },
          {
            label: 'Sections',
            value: (
              <span className="flex flex-wrap gap-1.5">
                <SectionChip present={parse.runbookPresent}>Runbook {formatCount(parse.runbookSteps.length)}</SectionChip>
                <SectionChip present={parse.dnsPresent}>DNS</SectionChip>
                <SectionChip present={parse.rollbackPresent}>Rollback</SectionChip>
                <SectionChip present={parse.prodChecks.length > 0}>Prod checks {formatCount(parse.prodChecks.length)}</SectionChip>
              </span>
            ),
          },
          { label: 'Rollback target', value: orNot(parse.rollbackTarget) },
        ]}
      />
      {unconfirmed.length > 0 && (
        <div role="alert" className="rounded-md border border-danger-text/30 bg-danger-surface px-3 py-2 text-danger-text">
          {unconfirmed.length === 1
            ? '1 client-bundle variable is not confirmed non-sensitive: '
            : `${formatCount(unconfirmed.length)} client-bundle variables are not confirmed non-sensitive: `}
          <span className="font-mono">{joinBounded(unconfirmed.map((r) => r.name), ', ')}</span>
        </div>
      )}
      {parse.envTable.length === 0 ? (
        <p className="text-fg-muted">No env var table could be read.</p>
      ) : (
        <>
          <table className="w-full text-left text-sm">
            <thead className={cn(MONO_LABEL, 'text-fg-muted')}>
              <tr>
                <th className="py-1 pe-3 font-normal">Name</th>
                <th className="py-1 pe-3 font-normal">What it does</th>
                <th className="py-1 pe-3 font-normal">Value from</th>
                <th className="py-1 pe-3 font-normal">Preview</th>
                <th className="py-1 pe-3 font-normal">Production</th>
                <th className="py-1 font-normal">Rotate at launch</th>
              </tr>
            </thead>
            <tbody className="divide-y divide-line">
              {rows.shown.map((r) => (
                <tr key={`${r.line}-${r.name}`} className="align-top">
                  <td className="py-1.5 pe-3">
                    <span className="font-mono">{r.name}</span>
                    {r.isPublic && (
                      <span className={cn('block text-xs', r.confirmedNonSensitive ? 'text-fg-muted' : 'text-danger-text')}>
                        {r.confirmedNonSensitive ? 'client bundle' : 'client bundle · unconfirmed'}
                      </span>
                    )}
                  </td>
                  <td className="py-1.5 pe-3">{r.purpose}</td>
                  <td className="py-1.5 pe-3">{r.source}</td>
                  <td className="py-1.5 pe-3">
                    <ClaimedMark claimed={r.preview} />
                  </td>
                  <td className="py-1.5 pe-3">
                    <ClaimedMark claimed={r.production} />
                  </td>
                  <td className="py-1.5">{r.rotate}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <MoreLine count={rows.more} />
        </>
      )}
    </>
  );
}

export function ConfirmPanel({ parse, problems, consequence, previousQaRun, sourceName }: ConfirmPanelProps) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-1">
        <p className="font-medium" data-consequence="">
          {consequence}
        </p>
        <p className="text-fg-muted">
          The file is stored verbatim either way — the parse is what the gates read.
          {sourceName ? ` Read from ${sourceName}.` : ''}
        </p>
      </div>
      <section className="flex flex-col gap-2" aria-label="Parser notes">
        <Heading>Parser notes · {problemSummary(problems)}</Heading>
        <ProblemList problems={problems} emptyLabel="Nothing to report — every field below was read structurally, with no guesses." />
      </section>
      <section className="flex flex-col gap-3" aria-label="What will be archived">
        <Heading>What will be archived</Heading>
        {parse.kind === 'internal_test' && <InternalTestBody parse={parse.value} />}
        {parse.kind === 'qa_report' && <QaBody run={parse.value.latest} previous={previousQaRun} />}
        {parse.kind === 'release_handoff' && <HandoffBody parse={parse.value} />}
      </section>
    </div>
  );
}
