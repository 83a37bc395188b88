import { afterEach, describe, expect, it, vi } from 'vitest';
import { SHELL_GLOBAL, type ShellGlobal } from '@/lib/shell/bridge';
import { NOT_DESKTOP_PDF, pickAgreementPdf, readPicked, toAgreementPdfError, toPdfBytes } from './pdf';
import { bytesMatchSha, sha256Hex } from './sha';
import { signingBaseFrom, signingLink, signingOriginOf, SIGNING_BASE_URL, SIGNING_ORIGIN } from './links';
import { contactIsEmail, demoNotify, maskContact, notifyAgreement, NOT_DESKTOP_NOTIFY, readNotifyReport, toNotifyError } from './notify';
import { dataUrlBytes, exportPngUnder, shrink } from './signature';

type ShellWindow = Window & { [SHELL_GLOBAL]?: ShellGlobal };

function installShell(answer: (command: string, args: Record<string, unknown>) => { ok: boolean; value?: unknown; error?: unknown }) {
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => answer(command, args) as never);
  (window as ShellWindow)[SHELL_GLOBAL] = { invoke, listen: () => () => undefined };
  return invoke;
}

afterEach(() => {
  delete (window as ShellWindow)[SHELL_GLOBAL];
});

describe('the PDF bridge', () => {
  it('answers the not-desktop refusal outside the shell, and reads a picked file inside it', async () => {
    expect(await pickAgreementPdf()).toEqual({ ok: false, error: NOT_DESKTOP_PDF });
    const invoke = installShell(() => ({ ok: true, value: { filename: 'a.pdf', mime: 'application/pdf', byteSize: 5, sha256: 'ab', bytes: 'JVBERi0=' } }));
    const picked = await pickAgreementPdf();
    expect(invoke).toHaveBeenCalledWith('pick_agreement_document', {});
    expect(picked).toEqual({ ok: true, value: { filename: 'a.pdf', byteSize: 5, sha256: 'ab', bytes: new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2d]) } });
  });

  it.each([
    ['a family record', { code: 'NOT_A_PDF', message: 'x is not a PDF' }, { code: 'NOT_A_PDF', message: 'x is not a PDF' }],
    ['a record without a message', { code: 'FILE_EMPTY' }, { code: 'FILE_EMPTY', message: 'FILE_EMPTY' }],
    ['a shell refusal', 'missing argument', { code: 'IPC_FAILED', message: 'The file could not be read, and the failure did not say why: missing argument' }],
    ['an error', new Error('boom'), { code: 'IPC_FAILED', message: 'The file could not be read, and the failure did not say why: boom' }],
    ['an object without a code', { why: 1 }, { code: 'IPC_FAILED', message: 'The file could not be read, and the failure did not say why: {"why":1}' }],
  ])('reads %s as a picker error', (_, thrown, expected) => {
    expect(toAgreementPdfError(thrown)).toEqual(expected);
  });

  it('turns a rejection and an unreadable answer into values', async () => {
    installShell(() => ({ ok: false, error: { code: 'PICKER_DISMISSED', message: 'No file was chosen.' } }));
    expect(await pickAgreementPdf()).toEqual({ ok: false, error: { code: 'PICKER_DISMISSED', message: 'No file was chosen.' } });
    installShell(() => ({ ok: true, value: { filename: 'a.pdf' } }));
    expect(await pickAgreementPdf()).toEqual({
      ok: false,
      error: { code: 'IPC_FAILED', message: 'The picker answered in a shape this build does not understand. Nothing was attached.' },
    });
  });

  it.each([
    ['a byte array', new Uint8Array([1, 2]), [1, 2]],
    ['an integer array', [0, 255], [0, 255]],
    ['an array with 256', [0, 256], null],
    ['an array with a fraction', [1.5], null],
    ['base64', 'AQI=', [1, 2]],
    ['undecodable base64', 'A*', null],
    ['a number', 3, null],
  ])('decodes %s', (_, value, expected) => {
    const bytes = toPdfBytes(value);
    expect(bytes === null ? null : [...bytes]).toEqual(expected);
  });

  it('needs every field of a pick', () => {
    expect(readPicked({ filename: 'a', byteSize: 1, sha256: 's', bytes: [1] })).not.toBeNull();
    expect(readPicked({ filename: 'a', byteSize: '1', sha256: 's', bytes: [1] })).toBeNull();
    expect(readPicked(null)).toBeNull();
  });
});

describe('re-hashing', () => {
  it('hashes with SHA-256 and accepts a recorded hash in upper case or padded', async () => {
    const abc = new TextEncoder().encode('abc');
    const sha = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';
    expect(await sha256Hex(abc)).toBe(sha);
    expect(await bytesMatchSha(abc, `  ${sha.toUpperCase()} `)).toBe(true);
    expect(await bytesMatchSha(new Uint8Array([1]), sha)).toBe(false);
  });
});

describe('signing links', () => {
  it.each([
    [undefined, 'https://sign.tolvaran.studio/a/'],
    ['  ', 'https://sign.tolvaran.studio/a/'],
    [' http://localhost:5173/a ', 'http://localhost:5173/a/'],
    ['https://x.example/a//', 'https://x.example/a/'],
  ])('forms the base from %j', (setting, base) => {
    expect(signingBaseFrom(setting)).toBe(base);
  });

  it('takes the origin of the base, or of the default when it does not parse', () => {
    expect(signingOriginOf('http://localhost:5173/a/')).toBe('http://localhost:5173');
    expect(signingOriginOf('not a url/')).toBe('https://sign.tolvaran.studio');
    expect(SIGNING_ORIGIN).toBe(signingOriginOf(SIGNING_BASE_URL));
  });

  it('appends the encoded token to a base ending in one slash', () => {
    expect(signingLink('abc_-9')).toBe(`${SIGNING_BASE_URL}abc_-9`);
    expect(signingLink('a b')).toBe(`${SIGNING_BASE_URL}a%20b`);
    expect(SIGNING_BASE_URL.endsWith('/') && !SIGNING_BASE_URL.endsWith('//')).toBe(true);
  });
});

describe('the invitation bridge', () => {
  it('answers the not-desktop note outside the shell and calls the command with the origin inside it', async () => {
    expect(await notifyAgreement('tok')).toEqual({ ok: false, error: NOT_DESKTOP_NOTIFY });
    const invoke = installShell(() => ({ ok: true, value: { outcome: 'SENT', maskedContact: '' } }));
    expect(await notifyAgreement('tok')).toEqual({ ok: true, report: { outcome: 'SENT', maskedContact: null } });
    expect(invoke).toHaveBeenCalledWith('notify_agreement', { origin: SIGNING_ORIGIN, token: 'tok' });
    installShell(() => ({ ok: true, value: 'SENT' }));
    expect(await notifyAgreement('tok')).toMatchObject({ ok: false, error: { code: 'BAD_RESPONSE' } });
    installShell(() => ({ ok: false, error: { code: 'NETWORK', message: 'unreachable' } }));
    expect(await notifyAgreement('tok')).toEqual({ ok: false, error: { code: 'NETWORK', message: 'unreachable' } });
  });

  it('reads reports and errors', () => {
    expect(readNotifyReport({ outcome: 'WHATEVER', maskedContact: 'a•••@b' })).toEqual({ outcome: 'WHATEVER', maskedContact: 'a•••@b' });
    expect(readNotifyReport({ maskedContact: 'x' })).toBeNull();
    expect(toNotifyError('no token')).toEqual({ code: 'IPC_FAILED', message: 'The invitation could not be sent, and the failure did not say why: no token' });
  });

  it.each([
    ['tamar@kettle.example', true, 't•••@kettle.example'],
    [' +972 50 000 0123 ', false, '•••••0123'],
    ['a@b', false, '•••••'],
    ['a b@c.d', false, '•••••'],
  ])('masks %j', (contact, email, masked) => {
    expect(contactIsEmail(contact)).toBe(email);
    expect(maskContact(contact)).toBe(masked);
  });

  it('answers the demo from the contact alone', () => {
    expect(demoNotify(' ')).toEqual({ ok: true, report: { outcome: 'SKIPPED_PHONE', maskedContact: null } });
    expect(demoNotify('ada@x.example')).toEqual({ ok: true, report: { outcome: 'SENT', maskedContact: 'a•••@x.example' } });
    expect(demoNotify('050-1234567')).toEqual({ ok: true, report: { outcome: 'SKIPPED_PHONE', maskedContact: '•••••4567' } });
  });
});

describe('signature export', () => {
  const url = (bytes: number) => `data:image/png;base64,${'A'.repeat(Math.ceil(bytes / 3) * 4)}`;

  it('computes the decoded size from the base64 length and padding', () => {
    expect(dataUrlBytes('data:image/png;base64,AAAA')).toBe(3);
    expect(dataUrlBytes('data:image/png;base64,AAA=')).toBe(2);
    expect(dataUrlBytes('data:image/png;base64,AA==')).toBe(1);
  });

  it('shrinks each side by a quarter, never below 64', () => {
    expect(shrink(1000, 300)).toEqual({ width: 750, height: 225 });
    expect(shrink(80, 70)).toEqual({ width: 64, height: 64 });
  });

  it('re-exports smaller until under the cap', () => {
    const sizes: string[] = [];
    // Bytes proportional to the area: 1000 × 400 exports at 1.6 MB.
    const source = { width: 1000, height: 400, exportPng: (w: number, h: number) => (sizes.push(`${w}x${h}`), url(w * h * 4)) };
    const out = exportPngUnder(source);
    expect(dataUrlBytes(out)).toBeLessThanOrEqual(524_288);
    expect(sizes).toEqual(['1000x400', '750x300', '562x225']);
  });

  it('returns the 64 by 64 attempt when even that is over the cap', () => {
    const sizes: string[] = [];
    const source = { width: 100, height: 100, exportPng: (w: number, h: number) => (sizes.push(`${w}x${h}`), url(600_000)) };
    expect(exportPngUnder(source)).toBe(url(600_000));
    expect(sizes.at(-1)).toBe('64x64');
    expect(sizes).toEqual(['100x100', '75x75', '64x64']);
  });
});
