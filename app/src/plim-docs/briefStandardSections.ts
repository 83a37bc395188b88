// §1–§10 of docs/12-brief-standard.md, written out from the questionnaire the
// brief builder runs, so the document and the table cannot drift apart. The
// content test compares the document with this text and rewrites it on
// request (UPDATE_PLIM_DOCS=1).
import { BRIEF_SPEC, type BriefField, type BriefSpec, type Choice } from '@/lib/brief';

const REQ_LABELS = { R: 'Required', C: 'Conditional', O: 'Optional' } as const;

function answers(field: BriefField): readonly Choice[] {
  const kind = field.kind;
  if (kind.kind === 'choice' || kind.kind === 'multichoice') return kind.options;
  if (kind.kind === 'toggle' && kind.detailOptions) return kind.detailOptions;
  return [];
}

function fieldBlock(field: BriefField, position: number): string {
  const req = field.req === 'C' && field.whenLabel ? `Conditional — ${field.whenLabel}` : REQ_LABELS[field.req];
  const lines = [`**${field.section}.${position} ${field.label}** · \`${field.id}\` · ${req}`, ''];
  if (field.hint) lines.push(`${field.hint}`, '');
  lines.push(`- Why: ${field.why}`, `- Filled means: ${field.filledMeans}`);
  const options = answers(field);
  if (options.length) lines.push(`- Answers: ${options.map((o) => o.label.split(' — ')[0]).join(' · ')}`);
  return lines.join('\n');
}

export function renderSpecSections(spec: BriefSpec = BRIEF_SPEC): string {
  return spec
    .map((section) =>
      [`## ${section.number}. ${section.title}`, section.blurb, ...section.fields.map((f, i) => fieldBlock(f, i + 1))].join(
        '\n\n',
      ),
    )
    .join('\n\n');
}
