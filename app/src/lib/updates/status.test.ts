// @vitest-environment node
import { describe, expect, it } from 'vitest';
import nativeFailures from '../../../native/tests/support/updater_failures.json';
import {
  NO_RELEASE_DETAIL,
  UPDATE_MESSAGES,
  canCheck,
  checkedAt,
  classifyUpdateError,
  describeStatus,
  downloadPercent,
  errorDetail,
  shouldAnnounce,
  statusTone,
  type UpdateErrorCode,
  type UpdateStatus,
} from './status';
import { feedHost } from './feed';

const release = { version: '0.9.0', notes: null, date: null };

describe('errorDetail', () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    [new Error('boom'), 'boom'],
    ['plain text', 'plain text'],
    [null, 'no error message'],
    [undefined, 'no error message'],
    [{ code: 7 }, '{"code":7}'],
    [42, '42'],
    [circular, '[object Object]'],
  ])('%o gives %s', (thrown, text) => {
    expect(errorDetail(thrown)).toBe(text);
  });
});

describe('classifyUpdateError', () => {
  it.each<[string, UpdateErrorCode]>([
    ['signature verification failed while downloading the update', 'signature'],
    ['minisign: invalid encoding', 'signature'],
    ['the pubkey is malformed', 'signature'],
    ['error sending request for url (https://x/): connection refused', 'offline'],
    ['failed to lookup address information', 'offline'],
    ['Connection reset by peer', 'offline'],
    ['operation timed out', 'offline'],
    ['Network is unreachable (os error 101)', 'offline'],
    ['No route to host (os error 113)', 'offline'],
    ['os error 1010', 'unknown'],
    [NO_RELEASE_DETAIL, 'no_release'],
    [`${NO_RELEASE_DETAIL}.`, 'no_release'],
    [`${NO_RELEASE_DETAIL}: the json was empty`, 'feed'],
    ['expected value at line 1 column 1', 'feed'],
    ['the target linux-x86_64 was not found in the manifest', 'feed'],
    ['Permission denied', 'install'],
    ['failed to rename the new binary', 'install'],
    ['something odd happened', 'unknown'],
  ])('%s is %s in the check phase', (detail, code) => {
    const failure = classifyUpdateError(new Error(detail));
    expect(failure).toEqual({ code, message: UPDATE_MESSAGES[code], detail });
  });

  it('calls an unrecognised failure of the install phase an install failure', () => {
    expect(classifyUpdateError('something odd happened', 'install').code).toBe('install');
    expect(classifyUpdateError(null).detail).toBe('no error message');
  });

  it.each(nativeFailures.failures)('classifies the native text for "$case" as $code', (entry) => {
    const detail = entry.detail
      .replace('{url}', 'https://abcd.supabase.co/storage/v1/object/public/releases/latest.json')
      .replace('{reason}', entry.reason ?? '');
    expect(classifyUpdateError(detail, entry.phase as 'check' | 'install').code).toBe(entry.code);
  });

  it('keeps every feed fault free of the signature words', () => {
    for (const entry of nativeFailures.failures.filter((f) => f.code !== 'signature'))
      expect(`${entry.detail} ${entry.reason ?? ''}`).not.toMatch(/signature|verif|pubkey|public key|minisign/i);
  });
});

describe('downloadPercent', () => {
  it.each([
    [50, null, null],
    [50, 0, null],
    [50, -1, null],
    [150, 100, 100],
    [1, 3, 33],
    [2, 3, 67],
    [0, 10, 0],
  ])('%d of %s is %s', (downloaded, total, percent) => {
    expect(downloadPercent(downloaded, total)).toBe(percent);
  });
});

describe('status functions', () => {
  const failure = (code: UpdateErrorCode): UpdateStatus => ({
    kind: 'error',
    failure: { code, message: UPDATE_MESSAGES[code], detail: 'd' },
    checkedAt: 5,
  });
  it.each<[UpdateStatus, string, string, boolean, number | null]>([
    [{ kind: 'idle' }, 'Not checked yet this session.', 'neutral', true, null],
    [{ kind: 'checking' }, 'Checking…', 'neutral', false, null],
    [{ kind: 'current', checkedAt: 1 }, 'Up to date.', 'ok', true, 1],
    [{ kind: 'downloading', release, downloaded: 5, total: null }, 'Downloading 0.9.0…', 'neutral', false, null],
    [{ kind: 'downloading', release, downloaded: 5, total: 10 }, 'Downloading 0.9.0 — 50%', 'neutral', false, null],
    [{ kind: 'ready', release, checkedAt: 2 }, '0.9.0 is downloaded and ready. It installs when you restart.', 'ok', false, 2],
    [{ kind: 'unsupported' }, 'Updates need the desktop app. This is a browser dev session, which cannot replace its own binary.', 'neutral', true, null],
    [failure('signature'), UPDATE_MESSAGES.signature, 'danger', true, 5],
    [failure('offline'), UPDATE_MESSAGES.offline, 'neutral', true, 5],
    [failure('no_release'), UPDATE_MESSAGES.no_release, 'neutral', true, 5],
    [failure('feed'), UPDATE_MESSAGES.feed, 'warn', true, 5],
    [failure('install'), UPDATE_MESSAGES.install, 'warn', true, 5],
    [failure('unknown'), UPDATE_MESSAGES.unknown, 'warn', true, 5],
  ])('%o', (status, sentence, tone, checkable, at) => {
    expect(describeStatus(status)).toBe(sentence);
    expect(statusTone(status)).toBe(tone);
    expect(canCheck(status)).toBe(checkable);
    expect(checkedAt(status)).toBe(at);
    expect(shouldAnnounce(status)).toBe(status.kind === 'ready');
  });
});

describe('feedHost', () => {
  it.each([
    ['https://abcd.supabase.co/storage/v1/object/public/releases/latest.json', 'abcd.supabase.co'],
    ['http://127.0.0.1:5173/x', '127.0.0.1:5173'],
    ['not a url', 'not a url'],
    [null, '—'],
  ])('%s', (address, host) => {
    expect(feedHost(address)).toBe(host);
  });
});
