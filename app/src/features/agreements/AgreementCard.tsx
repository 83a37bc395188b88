// One agreement chain as a card: one panel per lifecycle state, chosen from
// the bundles (newest first), and the failure panel under it. Presentational:
// every button calls back and the caller does the writing.
import { useEffect, useState, type ReactNode } from 'react';
import { Panel } from '@/components/layout/Panel';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { SegmentedControl } from '@/components/ui/SegmentedControl';
import { TextInput } from '@/components/ui/TextInput';
import { EmptyState } from '@/components/ui/EmptyState';
import { signingLink } from '@/lib/agreement/links';
import {
  AGREEMENT_LANGUAGE_LABELS,
  AGREEMENT_LANGUAGES,
  liveAgreement,
  type AgreementBundle,
  type AgreementDocumentRow,
  type AgreementDraftInput,
  type AgreementLanguage,
  type AgreementStudioSignatureRow,
  type StudioSignatureInput,
} from '@/lib/data/agreements';
import { can } from '@/lib/roles';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import { CopyButton } from './CopyButton';
import { FailurePanel } from './FailurePanel';
import {
  checkNewAgreement,
  describeDocument,
  displayMoment,
  lastEventAt,
  LANGUAGE_CONTROL_HINT,
  LANGUAGE_CONTROL_LABEL,
  LANGUAGE_FROZEN_HINT,
  SEND_AWAITS_OWNER_SIGNATURE,
  SEND_NEEDS_DOCUMENT,
  SEND_NEEDS_STUDIO_SIGNATURE,
  whatsappMessage,
  type AgreementFailure,
  type NotifyNotice,
} from './model';
import { SendAgreementDialog } from './SendAgreementDialog';
import { StudioSignatureMark, StudioSignaturePending, StudioSignatureStep } from './StudioSignatureStep';
import { textLimit } from '@/lib/data';

/** Which action is running, or null. */
export type AgreementBusy =
  | 'create'
  | 'contact'
  | 'language'
  | 'attach'
  | 'sign'
  | 'send'
  | 'rotate'
  | 'notify'
  | 'void'
  | 'decline'
  | 'supersede'
  | null;

export interface AgreementCardActions {
  onCreate?: (input: AgreementDraftInput) => void;
  onSaveContact: (contact: string) => void;
  onSetLanguage: (language: AgreementLanguage) => void;
  onAttach: () => void;
  onSignStudio: (input: StudioSignatureInput) => void;
  onSend: (days: number) => void;
  onRotate: () => void;
  onNotifyAgain: () => void;
  onVoid: () => void;
  onDecline: () => void;
  onSupersede: () => void;
}

export interface AgreementCardProps extends AgreementCardActions {
  role: AppRoleName | null;
  bundles: readonly AgreementBundle[];
  project: ProjectRow | null;
  heading?: string;
  headingMeta?: string;
  contactPrefill: string;
  busy: AgreementBusy;
  failure: AgreementFailure | null;
  signatureUrl: string | null;
  shaMatch: boolean | null;
  document: AgreementDocumentRow | null;
  studioSignature: AgreementStudioSignatureRow | null;
  studioSignatureUrl: string | null;
  studioNamePrefill: string;
  notice: NotifyNotice | null;
}

const languageOptions = AGREEMENT_LANGUAGES.map((value) => ({ value, label: AGREEMENT_LANGUAGE_LABELS[value] }));

function LanguageControl({ value, locked, busy, onChange }: { value: AgreementLanguage; locked: boolean; busy?: boolean; onChange?: (l: AgreementLanguage) => void }) {
  return (
    <FieldRow id="agreement-language" label={LANGUAGE_CONTROL_LABEL} kind="group" hint={locked ? LANGUAGE_FROZEN_HINT : LANGUAGE_CONTROL_HINT}>
      <SegmentedControl
        options={languageOptions}
        value={value}
        locked={locked}
        disabled={busy}
        onValueChange={(next) => onChange?.(next as AgreementLanguage)}
      />
    </FieldRow>
  );
}

function AttachedDocument({ document }: { document: AgreementDocumentRow }) {
  return (
    <div className="flex flex-col gap-1">
      <p className="font-medium">Attached contract</p>
      <p className="text-sm">{describeDocument(document)}</p>
      <p className="break-all font-mono text-xs text-fg-muted">sha256 {document.sha256}</p>
    </div>
  );
}

const NOTICE_TONE = { ok: 'text-ok-text', muted: 'text-fg-muted', warn: 'text-warn-text' } as const;

function ClosedNotice({ bundle }: { bundle: AgreementBundle }) {
  const { agreement } = bundle;
  const at = agreement.status === 'declined' ? agreement.declined_at : agreement.voided_at;
  const on = at ? ` on ${displayMoment(at)}` : '';
  const text =
    agreement.status === 'declined'
      ? `v${agreement.version} was declined${on}. The client said no to those terms — the honest next step is different terms, not the same link again.`
      : `v${agreement.version} was voided${on}. Its link is dead and its document no longer binds anybody.`;
  return (
    <div className="flex flex-col gap-1">
      <Badge tone={agreement.status === 'declined' ? 'warn' : 'danger'}>{agreement.status === 'declined' ? 'Declined' : 'Void'}</Badge>
      <p className="text-sm">{text}</p>
    </div>
  );
}

function StartPanel({ prefill, busy, onCreate }: { prefill: string; busy: AgreementBusy; onCreate: (input: AgreementDraftInput) => void }) {
  const [contact, setContact] = useState(prefill);
  const [language, setLanguage] = useState<AgreementLanguage>('he');
  // The signed brief may be read after the card is drawn: it fills the field only while nothing was typed.
  useEffect(() => setContact((current) => (current === '' ? prefill : current)), [prefill]);
  const check = checkNewAgreement(contact, language);
  return (
    <div className="flex flex-col gap-3">
      <FieldRow id="agreement-start-contact" label="Contact — phone or email" hint="Where the one-time signing code goes." error={contact === '' ? undefined : (check.problem ?? undefined)}>
        <TextInput value={contact} maxLength={textLimit('agreements', 'client_contact')} onChange={(event) => setContact(event.target.value)} />
      </FieldRow>
      <LanguageControl value={language} locked={false} onChange={setLanguage} />
      <div>
        <Button disabled={check.input === null || busy !== null} loading={busy === 'create'} onClick={() => check.input && onCreate(check.input)}>
          New agreement
        </Button>
      </div>
    </div>
  );
}

export function AgreementCard(props: AgreementCardProps) {
  const { role, bundles, heading = 'Client agreement', headingMeta = 'owner and Client Manager only', failure } = props;
  if (!can(role, 'agreements.manage')) return null;
  const live = liveAgreement(bundles);
  let body: ReactNode;
  if (live === null) {
    const closed = bundles.find((b) => b.agreement.status === 'declined' || b.agreement.status === 'void');
    body = (
      <div className="flex flex-col gap-4">
        {closed && <ClosedNotice bundle={closed} />}
        {props.onCreate ? (
          <StartPanel prefill={props.contactPrefill} busy={props.busy} onCreate={props.onCreate} />
        ) : (
          bundles.length === 0 && <EmptyState title="No contract found" description="There is nothing recorded here yet." />
        )}
      </div>
    );
  } else if (live.agreement.status === 'draft') {
    body = <DraftPanel {...props} bundle={live} />;
  } else if (live.agreement.status === 'signed') {
    body = <SignedPanel {...props} bundle={live} />;
  } else {
    body = <SentPanel {...props} bundle={live} />;
  }
  return (
    <Panel title={heading} meta={headingMeta}>
      <div className="flex flex-col gap-4">
        {body}
        {failure && <FailurePanel failure={failure} />}
      </div>
    </Panel>
  );
}

type PanelProps = AgreementCardProps & { bundle: AgreementBundle };

function DraftPanel(props: PanelProps) {
  const { bundle, role, busy, document, studioSignature, studioSignatureUrl, project } = props;
  const { agreement } = bundle;
  const [contact, setContact] = useState(agreement.client_contact);
  const [sending, setSending] = useState(false);
  const isOwner = role === 'owner';
  const blocker =
    document === null ? SEND_NEEDS_DOCUMENT : studioSignature === null ? (isOwner ? SEND_NEEDS_STUDIO_SIGNATURE : SEND_AWAITS_OWNER_SIGNATURE) : null;
  const contactChanged = contact.trim() !== '' && contact.trim() !== agreement.client_contact;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-2">
        <Badge>Draft</Badge>
        <span className="font-mono text-sm">v{agreement.version}</span>
      </div>
      {document ? (
        <div className="flex flex-col gap-2">
          <AttachedDocument document={document} />
          <div>
            <Button variant="secondary" size="sm" loading={busy === 'attach'} disabled={busy !== null} onClick={props.onAttach}>
              Replace PDF
            </Button>
          </div>
        </div>
      ) : (
        <div>
          <Button variant="secondary" loading={busy === 'attach'} disabled={busy !== null} onClick={props.onAttach}>
            Choose PDF
          </Button>
        </div>
      )}
      {isOwner ? (
        <StudioSignatureStep
          key={studioSignature?.signed_at ?? 'unsigned'}
          signature={studioSignature}
          signatureUrl={studioSignatureUrl}
          namePrefill={props.studioNamePrefill}
          busy={busy === 'sign'}
          onSign={props.onSignStudio}
        />
      ) : studioSignature ? (
        <StudioSignatureMark signature={studioSignature} signatureUrl={studioSignatureUrl} />
      ) : (
        <StudioSignaturePending />
      )}
      <div className="flex items-end gap-2">
        <FieldRow id="agreement-contact" label="Contact — phone or email" className="flex-1">
          <TextInput value={contact} maxLength={textLimit('agreements', 'client_contact')} onChange={(event) => setContact(event.target.value)} />
        </FieldRow>
        <Button variant="secondary" disabled={!contactChanged || busy !== null} loading={busy === 'contact'} onClick={() => props.onSaveContact(contact.trim())}>
          Save contact
        </Button>
      </div>
      <LanguageControl value={agreement.language} locked={false} busy={busy !== null} onChange={props.onSetLanguage} />
      <div className="flex flex-wrap items-center gap-3">
        <Button disabled={blocker !== null || busy !== null} loading={busy === 'send'} onClick={() => setSending(true)}>
          Send for signing…
        </Button>
        {blocker && <p className="text-sm text-fg-muted">{blocker}</p>}
      </div>
      {project !== null && project.client_setup_price == null && (
        <p className="text-sm text-fg-muted">
          This project has no setup price recorded, so a referring partner’s commission has nothing to compute from. It is set in Referral &amp; pricing — and it does not hold up sending this.
        </p>
      )}
      <div className="flex flex-col gap-1">
        <div>
          <Button variant="danger" size="sm" disabled={busy !== null} loading={busy === 'void'} onClick={props.onVoid}>
            Discard this draft
          </Button>
        </div>
        <p className="text-sm text-fg-muted">
          Discarding voids v{agreement.version} and kills its link. Starting again is allowed — the next agreement opens as v{agreement.version + 1}.
        </p>
      </div>
      <SendAgreementDialog
        open={sending}
        clientName={agreement.client_name}
        clientContact={agreement.client_contact}
        busy={busy === 'send'}
        onCancel={() => setSending(false)}
        onConfirm={(days) => {
          setSending(false);
          props.onSend(days);
        }}
      />
    </div>
  );
}

function SentPanel(props: PanelProps) {
  const { bundle, busy, document, studioSignature, studioSignatureUrl, notice } = props;
  const { agreement } = bundle;
  const sent = lastEventAt(bundle, 'sent') ?? agreement.sent_at;
  const opened = lastEventAt(bundle, 'viewed') ?? agreement.viewed_at;
  const facts = [
    sent && `Sent ${displayMoment(sent)}`,
    opened && `opened ${displayMoment(opened)}`,
    agreement.token_expires_at && `link lives until ${displayMoment(agreement.token_expires_at)}`,
  ].filter(Boolean);
  const link = signingLink(agreement.token);
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-2">
        {agreement.status === 'viewed' ? <Badge tone="warn">Viewed — not signed yet</Badge> : <Badge>Sent — awaiting the client</Badge>}
        <span className="font-mono text-sm">v{agreement.version}</span>
      </div>
      {facts.length > 0 && <p className="text-sm text-fg-muted">{facts.join(' · ')}</p>}
      {document && <AttachedDocument document={document} />}
      {studioSignature && <StudioSignatureMark signature={studioSignature} signatureUrl={studioSignatureUrl} />}
      <LanguageControl value={agreement.language} locked />
      <div className="flex flex-col gap-2">
        <p className="font-medium">The signing link</p>
        <p className="break-all font-mono text-xs">{link}</p>
        <div>
          <CopyButton text={link} label="Copy link" />
        </div>
      </div>
      <div className="flex flex-col gap-2">
        <p className="font-medium">Invitation email</p>
        {notice && (
          <p role="status" className={`text-sm ${NOTICE_TONE[notice.tone]}`}>
            {notice.message}
          </p>
        )}
        <div>
          <Button variant="secondary" size="sm" disabled={busy !== null} loading={busy === 'notify'} onClick={props.onNotifyAgain}>
            Email the link again
          </Button>
        </div>
        <p className="text-sm text-fg-muted">Sends the client the signing link in the language this agreement was sent in. Limited to a few a day per link.</p>
      </div>
      <div className="flex flex-col gap-2">
        <p className="font-medium">Ready to paste — WhatsApp</p>
        <pre dir="rtl" className="whitespace-pre-wrap rounded-md bg-sunken p-3 text-sm">
          {whatsappMessage(agreement)}
        </pre>
        <div>
          <CopyButton text={whatsappMessage(agreement)} label="Copy message" />
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <Button variant="secondary" disabled={busy !== null} loading={busy === 'rotate'} onClick={props.onRotate}>
          New link (resend)
        </Button>
        <Button variant="secondary" disabled={busy !== null} loading={busy === 'supersede'} onClick={props.onSupersede}>
          Void &amp; start a new version
        </Button>
        <Button variant="secondary" disabled={busy !== null} loading={busy === 'decline'} onClick={props.onDecline}>
          Record a decline
        </Button>
        <Button variant="danger" disabled={busy !== null} loading={busy === 'void'} onClick={props.onVoid}>
          Void
        </Button>
      </div>
    </div>
  );
}

function SignedPanel(props: PanelProps) {
  const { bundle, busy, document, studioSignature, studioSignatureUrl, signatureUrl, shaMatch } = props;
  const { agreement, signature } = bundle;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center gap-2">
        <Badge tone="ok">Signed</Badge>
        <span className="font-mono text-sm">v{agreement.version}</span>
        {shaMatch === true && <Badge tone="ok">Document verified — hash matches</Badge>}
        {shaMatch === false && <Badge tone="danger">Hash mismatch — this is not the signed document</Badge>}
      </div>
      {signature && (
        <p className="text-sm">
          Signed by {signature.signer_name} on {displayMoment(signature.signed_at)}, verified over {signature.otp_channel === 'sms' ? 'SMS' : 'email'} to the contact on
          record.
        </p>
      )}
      <p className="text-sm text-fg-muted">
        This version is evidence now: the stored PDF, its hash and the signature are append-only, and the only way forward is a new version.
      </p>
      {studioSignature && <StudioSignatureMark signature={studioSignature} signatureUrl={studioSignatureUrl} />}
      {signature && (
        <div className="flex flex-col gap-2">
          <p className="font-medium">Signature — the client</p>
          {signatureUrl ? (
            <img src={signatureUrl} alt={`Signature of ${signature.signer_name}`} className="h-16 w-auto self-start rounded border border-line bg-white" />
          ) : (
            <p className="text-sm text-fg-muted">Reading the signature image…</p>
          )}
        </div>
      )}
      {agreement.document_sha256 && <p className="break-all font-mono text-xs text-fg-muted">sha256 {agreement.document_sha256}</p>}
      {document && <AttachedDocument document={document} />}
      <LanguageControl value={agreement.language} locked />
      <div className="flex flex-col gap-1">
        <div>
          <Button variant="secondary" disabled={busy !== null} loading={busy === 'supersede'} onClick={props.onSupersede}>
            Supersede with a new version
          </Button>
        </div>
        <p className="text-sm text-fg-muted">
          Voids v{agreement.version} and opens v{agreement.version + 1} as a draft to attach the new PDF to. The signed record stays.
        </p>
      </div>
    </div>
  );
}
