import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import type { AgreementBundle, AgreementDocumentRow, AgreementRow, AgreementStudioSignatureRow } from '@/lib/data/agreements';
import type { AppRoleName, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { AgreementCard, type AgreementCardProps } from './AgreementCard';
import { AgreementSection } from './AgreementSection';
import { SEND_AWAITS_OWNER_SIGNATURE, SEND_NEEDS_DOCUMENT, SEND_NEEDS_STUDIO_SIGNATURE } from './model';
import { houseDateTime } from '@/lib/format';

const notifySpy = vi.hoisted(() => vi.fn());
vi.mock('@/lib/agreement/notify', async (original) => ({
  ...(await original<typeof import('@/lib/agreement/notify')>()),
  notifyAgreement: notifySpy,
}));

beforeEach(() => resetDemoStore());
afterEach(() => notifySpy.mockReset());

const agreement = (patch: Partial<AgreementRow> = {}): AgreementRow => ({
  ...demoState().agreements.find((a) => a.id === ID.agreementPlanning)!,
  status: 'draft',
  ...patch,
});
const bundle = (patch: Partial<AgreementRow> = {}): AgreementBundle => ({ agreement: agreement(patch), events: [], signature: null });
const DOC: AgreementDocumentRow = { agreement_id: 'a', filename: 'c.pdf', mime: 'application/pdf', byte_size: 2048, sha256: 'f'.repeat(64), uploaded_by: null, uploaded_at: '2026-08-01T00:00:00Z' };
const STUDIO: AgreementStudioSignatureRow = { agreement_id: 'a', signer_name: 'Maya', signed_by: null, signed_at: '2026-08-01T10:00:00Z' };

function cardProps(role: AppRoleName | null, bundles: AgreementBundle[], patch: Partial<AgreementCardProps> = {}): AgreementCardProps {
  return {
    role,
    bundles,
    project: null,
    contactPrefill: '',
    busy: null,
    failure: null,
    signatureUrl: null,
    shaMatch: null,
    document: null,
    studioSignature: null,
    studioSignatureUrl: null,
    studioNamePrefill: 'Maya',
    notice: null,
    onSaveContact: vi.fn(),
    onSetLanguage: vi.fn(),
    onAttach: vi.fn(),
    onSignStudio: vi.fn(),
    onSend: vi.fn(),
    onRotate: vi.fn(),
    onNotifyAgain: vi.fn(),
    onVoid: vi.fn(),
    onDecline: vi.fn(),
    onSupersede: vi.fn(),
    ...patch,
  };
}

function card(role: AppRoleName | null, bundles: AgreementBundle[], patch: Partial<AgreementCardProps> = {}) {
  return render(<AgreementCard {...cardProps(role, bundles, patch)} />, { wrapper: dataProviders() });
}

const sendButton = () => screen.getByRole('button', { name: 'Send for signing…' }) as HTMLButtonElement;

describe('the agreement card', () => {
  it('renders nothing for a role without the capability', () => {
    const { container } = card('dev', [bundle()]);
    expect(container.textContent).toBe('');
  });

  it.each<[string, AppRoleName, Partial<AgreementCardProps>, string | null, boolean]>([
    ['no document', 'owner', {}, SEND_NEEDS_DOCUMENT, true],
    ['the owner with no studio signature', 'owner', { document: DOC }, SEND_NEEDS_STUDIO_SIGNATURE, true],
    ['a CM with no studio signature', 'cm', { document: DOC }, SEND_AWAITS_OWNER_SIGNATURE, false],
    ['everything in place', 'cm', { document: DOC, studioSignature: STUDIO }, null, false],
  ])('blocks Send on a draft with %s', (_, role, patch, blocker, pad) => {
    card(role, [bundle()], patch);
    expect(sendButton().disabled).toBe(blocker !== null);
    if (blocker) expect(screen.getByText(blocker)).toBeTruthy();
    expect(screen.queryByLabelText('Signature pad') !== null).toBe(pad);
    if (role === 'cm' && !patch.studioSignature) expect(screen.getByText('Awaiting the owner’s signature')).toBeTruthy();
  });

  it('opens the send dialog and sends only a whole number of days in range', () => {
    const onSend = vi.fn();
    card('owner', [bundle()], { document: DOC, studioSignature: STUDIO, onSend });
    fireEvent.click(sendButton());
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('SEND FOR SIGNING')).toBeTruthy();
    const days = within(dialog).getByLabelText('Link lifetime, days');
    const confirm = within(dialog).getByRole('button', { name: 'Send' }) as HTMLButtonElement;
    for (const [typed, enabled] of [['0', false], ['91', false], ['', false], ['30', true]] as const) {
      fireEvent.change(days, { target: { value: typed } });
      expect(confirm.disabled).toBe(!enabled);
    }
    fireEvent.click(confirm);
    expect(onSend).toHaveBeenCalledWith(30);
  });

  it('shows the sent panel with the link, the notice and the WhatsApp text', () => {
    card('cm', [bundle({ status: 'viewed', token: 'tok123' })], { notice: { tone: 'ok', message: 'Invitation emailed to a•••@b.c.' } });
    expect(screen.getByText('Viewed — not signed yet')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Invitation emailed to a•••@b.c.');
    expect(screen.getAllByText(/tok123/).length).toBeGreaterThan(1);
    expect(screen.getByRole('button', { name: 'Copy link' })).toBeTruthy();
  });

  it.each([
    [true, 'Document verified — hash matches'],
    [false, 'Hash mismatch — this is not the signed document'],
  ])('shows the tamper badge for a match of %s', (shaMatch, text) => {
    card('owner', [bundle({ status: 'signed' })], { shaMatch });
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows no tamper badge while unknown, and the closed notice with the start panel', () => {
    card('owner', [bundle({ status: 'signed' })]);
    expect(screen.queryByText(/hash matches|Hash mismatch/)).toBeNull();
    const onCreate = vi.fn();
    card('owner', [bundle({ status: 'declined', declined_at: '2026-08-20T09:30:00Z', version: 3 })], { onCreate, contactPrefill: ' ' });
    expect(screen.getByText(`v3 was declined on ${houseDateTime('2026-08-20T09:30:00Z')}.`, { exact: false })).toBeTruthy();
    const create = screen.getByRole('button', { name: 'New agreement' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    fireEvent.change(screen.getAllByLabelText('Contact — phone or email').at(-1)!, { target: { value: 'a@b.cd' } });
    fireEvent.click(create);
    expect(onCreate).toHaveBeenCalledWith({ clientContact: 'a@b.cd', language: 'he' });
  });

  it('takes a contact prefill that arrives after the card, unless something was typed', () => {
    const props = cardProps('owner', [], { onCreate: vi.fn() });
    const { rerender } = card('owner', [], props);
    const field = () => screen.getByLabelText('Contact — phone or email') as HTMLInputElement;
    expect(field().value).toBe('');
    const again = (contactPrefill: string) => rerender(<AgreementCard {...props} contactPrefill={contactPrefill} />);
    again('noa@olive.example');
    expect(field().value).toBe('noa@olive.example');
    fireEvent.change(field(), { target: { value: '050-1234567' } });
    again('someone@else.example');
    expect(field().value).toBe('050-1234567');
  });

  it('says there is nothing recorded when creation is not offered', () => {
    card('cm', []);
    expect(screen.getByText('No contract found')).toBeTruthy();
  });

  it('reads "Copied" for two seconds after the clipboard write', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    card('cm', [bundle({ status: 'sent', token: 'tok' })]);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy link' }));
    });
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    await act(async () => {
      vi.advanceTimersByTime(2000);
    });
    expect(screen.queryByRole('button', { name: 'Copied' })).toBeNull();
    vi.useRealTimers();
  });
});

describe('the agreement section', () => {
  const project = (): ProjectRow => demoState().projects.find((p) => p.id === ID.projectPlanning)!;

  it('invites with the token the rotation returned, never the cached one', async () => {
    // Demo data underneath, the desktop's invitation path on top.
    const client = { ...createDemoClient(), mode: 'live' } as unknown as TolvaranClient;
    notifySpy.mockResolvedValue({ ok: true, report: { outcome: 'SENT', maskedContact: 't•••@kettle-and-crumb.example' } });
    const before = demoState().agreements.find((a) => a.id === ID.agreementPlanning)!.token;
    render(<AgreementSection project={project()} role="cm" />, { wrapper: dataProviders(client) });
    fireEvent.click(await screen.findByRole('button', { name: 'New link (resend)' }));
    await waitFor(() => expect(notifySpy).toHaveBeenCalledTimes(1));
    const after = demoState().agreements.find((a) => a.id === ID.agreementPlanning)!.token;
    expect(after).not.toBe(before);
    expect(notifySpy).toHaveBeenCalledWith(after);
    expect(await screen.findByText('Invitation emailed to t•••@kettle-and-crumb.example.')).toBeTruthy();
  });

  it('notes a demo invitation to an e-mail contact and renders nothing for a developer', async () => {
    render(<AgreementSection project={project()} role="owner" />, { wrapper: dataProviders() });
    fireEvent.click(await screen.findByRole('button', { name: 'Email the link again' }));
    expect(await screen.findByText('Invitation emailed to t•••@kettle-and-crumb.example.')).toBeTruthy();
    const { container } = render(<AgreementSection project={project()} role="dev" />, { wrapper: dataProviders() });
    expect(container.textContent).toBe('');
  });

  it('shows a refused move in the failure panel', async () => {
    demoState().agreements = demoState().agreements.map((a) => (a.id === ID.agreementPlanning ? { ...a, status: 'signed' } : a));
    render(<AgreementSection project={project()} role="owner" />, { wrapper: dataProviders() });
    await screen.findByText('Signed');
    demoState().agreements = demoState().agreements.map((a) => (a.id === ID.agreementPlanning ? { ...a, status: 'void' } : a));
    demoState().agreements.push({ ...agreement({ id: 'later', supersedes_id: ID.agreementPlanning, version: 2 }) });
    fireEvent.click(screen.getByRole('button', { name: 'Supersede with a new version' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('AGR_VOIDED');
  });
});
