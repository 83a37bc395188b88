// The reads and writes around one agreement chain, shared by the project's
// agreement section and the contract page: they differ only in how a write
// settles, the void toast and what a supersede opens.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { demoNotify, notifyAgreement } from '@/lib/agreement/notify';
import { pickAgreementPdf } from '@/lib/agreement/pdf';
import { bytesMatchSha } from '@/lib/agreement/sha';
import {
  createAgreementDraft,
  declineAgreement,
  liveAgreement,
  putAgreementDocument,
  putStudioSignature,
  readAgreementDocument,
  readAgreementDocumentBytes,
  readSignatureImage,
  readStudioSignature,
  readStudioSignatureImage,
  requireAttachedDocument,
  requireStudioSignature,
  rotateAgreementToken,
  sendAgreement,
  setAgreementContact,
  setAgreementLanguage,
  supersedeAgreement,
  voidAgreement,
  type AgreementBundle,
  type AgreementRow,
} from '@/lib/data/agreements';
import { dataKeys, invalidateAgreementDocument } from '@/lib/data/keys';
import type { ProjectRow } from '@/lib/supabase';
import type { AgreementBusy, AgreementCardActions, AgreementCardProps } from './AgreementCard';
import { describeAgreementFailure, describeNotifyResult, describePdfRefusal, invitationAfter, type AgreementFailure, type NotifyNotice } from './model';

export const studioSignatureKey = (agreementId: string) => ['agreements', 'studio-signature', agreementId] as const;
export const studioSignatureImageKey = (agreementId: string) => ['agreements', 'studio-signature-image', agreementId] as const;
export const shaMatchKey = (agreementId: string) => [...dataKeys.agreements.documentBytes(agreementId), 'sha-match'] as const;

/** Whether a signed agreement's stored bytes still hash to what was frozen: null without a frozen hash, false without bytes. */
export async function checkShaMatch(
  client: Parameters<typeof readAgreementDocumentBytes>[0],
  agreement: AgreementRow,
): Promise<boolean | null> {
  if (agreement.document_sha256 === null) return null;
  const bytes = await readAgreementDocumentBytes(client, agreement.id);
  if (bytes === null) return false;
  return bytesMatchSha(bytes, agreement.document_sha256);
}

export interface AgreementRailOptions {
  bundles: readonly AgreementBundle[];
  project: ProjectRow | null;
  enabled: boolean;
  /** Re-reads whatever lists the chain; every successful write awaits it. */
  settle: () => Promise<unknown>;
  voidToast: string;
  onSuperseded?: (row: AgreementRow) => void;
}

type RailProps = Omit<AgreementCardProps, 'role' | 'bundles' | 'project' | 'heading' | 'headingMeta' | 'contactPrefill'>;

export function useAgreementRail({ bundles, project, enabled, settle, voidToast, onSuperseded }: AgreementRailOptions): RailProps {
  const { client, session } = useSession();
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const [busy, setBusy] = useState<AgreementBusy>(null);
  const [failure, setFailure] = useState<AgreementFailure | null>(null);
  const [notice, setNotice] = useState<NotifyNotice | null>(null);

  const live = liveAgreement(bundles)?.agreement ?? null;
  const id = live?.id ?? '';
  const signature = live?.status === 'signed' ? (liveAgreement(bundles)?.signature ?? null) : null;

  const documentQuery = useQuery({
    queryKey: dataKeys.agreements.document(id),
    queryFn: () => readAgreementDocument(client, id),
    enabled: enabled && live !== null,
  });
  const studioQuery = useQuery({
    queryKey: studioSignatureKey(id),
    queryFn: () => readStudioSignature(client, id),
    enabled: enabled && live !== null,
  });
  const studioImageQuery = useQuery({
    queryKey: studioSignatureImageKey(id),
    queryFn: () => readStudioSignatureImage(client, id),
    enabled: enabled && live !== null && studioQuery.data != null,
  });
  const signatureImageQuery = useQuery({
    queryKey: dataKeys.agreements.signatureImage(signature?.id ?? ''),
    queryFn: () => readSignatureImage(client, signature!.id),
    enabled: enabled && signature !== null,
  });
  const shaQuery = useQuery({
    queryKey: shaMatchKey(id),
    queryFn: () => checkShaMatch(client, live!),
    enabled: enabled && live?.status === 'signed',
  });

  const invite = async (row: AgreementRow) => {
    const target = invitationAfter(row);
    if (target === null) return;
    const result = client.mode === 'demo' ? demoNotify(target.contact) : await notifyAgreement(target.token);
    setNotice(describeNotifyResult(result));
  };

  // One action: the failure panel cleared first, the toast and the re-read on success.
  const run = async (action: Exclude<AgreementBusy, null>, write: () => Promise<unknown>, title: string | null) => {
    setFailure(null);
    setBusy(action);
    try {
      const done = await write();
      if (done === SILENT) return;
      if (title !== null) toast({ title, tone: 'ok' });
      await settle();
    } catch (thrown) {
      setFailure(describeAgreementFailure(thrown));
    } finally {
      setBusy(null);
    }
  };

  const actions: AgreementCardActions = {
    onCreate: project
      ? (input) => void run('create', () => createAgreementDraft(client, project, input), 'Draft created — attach the PDF next')
      : undefined,
    onSaveContact: (contact) => void run('contact', () => setAgreementContact(client, id, contact), 'Contact updated'),
    onSetLanguage: (language) => void run('language', () => setAgreementLanguage(client, id, language), 'Signing-page language updated'),
    onAttach: () =>
      void run(
        'attach',
        async () => {
          const picked = await pickAgreementPdf();
          if (!picked.ok) {
            // A dismissed dialog is a normal close: nothing is said and nothing changes.
            if (picked.error.code !== 'PICKER_DISMISSED') setFailure(describePdfRefusal(picked.error));
            return SILENT;
          }
          await putAgreementDocument(client, id, picked.value);
          toast({ title: 'Contract attached', tone: 'ok' });
          await invalidateAgreementDocument(queryClient, id);
          return undefined;
        },
        null,
      ),
    onSignStudio: (input) =>
      void run(
        'sign',
        async () => {
          await putStudioSignature(client, id, input);
          await Promise.all([
            queryClient.invalidateQueries({ queryKey: studioSignatureKey(id) }),
            queryClient.invalidateQueries({ queryKey: studioSignatureImageKey(id) }),
          ]);
        },
        'Signed as Tolvaran',
      ),
    onSend: (days) =>
      void run(
        'send',
        async () => {
          setNotice(null);
          // What is sent is what is attached and countersigned at the moment of the click.
          const [document, studio] = await Promise.all([readAgreementDocument(client, id), readStudioSignature(client, id)]);
          const attached = requireAttachedDocument(document);
          requireStudioSignature(studio);
          const row = await sendAgreement(client, id, attached.sha256, days);
          toast({ title: 'Sent — the link is live', tone: 'ok' });
          await invite(row);
        },
        null,
      ),
    onRotate: () =>
      void run(
        'rotate',
        async () => {
          setNotice(null);
          const row = await rotateAgreementToken(client, id, 14);
          toast({ title: 'New link minted — the old one is dead', tone: 'ok' });
          await invite(row);
        },
        null,
      ),
    onNotifyAgain: () =>
      void run(
        'notify',
        async () => {
          setNotice(null);
          if (live) await invite(live);
          return SILENT;
        },
        null,
      ),
    onVoid: () => void run('void', () => voidAgreement(client, id), voidToast),
    onDecline: () => void run('decline', () => declineAgreement(client, id), 'Decline recorded'),
    onSupersede: () =>
      void run(
        'supersede',
        async () => {
          const next = await supersedeAgreement(client, id);
          onSuperseded?.(next);
        },
        'Superseded — the next version is a draft',
      ),
  };

  return {
    ...actions,
    busy,
    failure,
    notice,
    signatureUrl: signatureImageQuery.data ?? null,
    shaMatch: shaQuery.data ?? null,
    document: documentQuery.data ?? null,
    studioSignature: studioQuery.data ?? null,
    studioSignatureUrl: studioImageQuery.data ?? null,
    studioNamePrefill: session?.profile.display_name ?? '',
  };
}

// A write that already said what it had to (or had nothing to say) skips the toast and the re-read.
const SILENT = Symbol('silent');
