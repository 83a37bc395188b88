// The GitHub block's views: pure over their props.
import { Check } from 'lucide-react';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { Spinner } from '@/components/ui/Spinner';
import {
  DEVICE_PAGE_NOT_OPENED_SENTENCE,
  FLOW_SENTENCES,
  NOT_CONFIGURED_SENTENCE,
  STORED_SENTENCE,
  type WaitingState,
} from './deviceFlow';
import { GITHUB_WEB_HOST, isGithubAvatarUrl } from './hosts';
import type { GithubError, GithubIdentity } from './wire';

export type GithubView =
  | { phase: 'loading' }
  | { phase: 'not-desktop' }
  | { phase: 'not-configured' }
  | { phase: 'disconnected' }
  /** `pageNotOpened`: the device page did not open by itself, so the link is the way there. */
  | { phase: 'connecting'; flow: WaitingState; pageNotOpened?: boolean }
  | { phase: 'connected'; identity: GithubIdentity; unverifiedNote?: string }
  | { phase: 'error'; error: GithubError };

export interface GithubConnectViewProps {
  view: GithubView;
  canConnect: boolean;
  busy: boolean;
  confirmingDisconnect: boolean;
  onConnect: () => void;
  onCancel: () => void;
  onOpenDevicePage: () => void;
  onVerify: () => void;
  onDisconnect: () => void;
  onConfirmDisconnect: () => void;
  onKeep: () => void;
}

const TEXT = 'text-base text-fg-muted';

export function GithubConnectView(props: GithubConnectViewProps) {
  const { view, canConnect, busy } = props;
  switch (view.phase) {
    case 'loading':
      return (
        <p className={`flex items-center gap-2 ${TEXT}`}>
          <Spinner size={14} />
          Checking your GitHub connection…
        </p>
      );
    case 'not-desktop':
      return (
        <p className={TEXT}>
          GitHub sign-in runs in the desktop app, which holds the token in the OS keychain. This is a browser dev session —
          run the packaged app to connect an account.
        </p>
      );
    case 'not-configured':
      return (
        <div className="flex flex-col gap-2">
          <p className="text-base text-fg">{NOT_CONFIGURED_SENTENCE}</p>
          <p className={TEXT}>
            The owner sets the OAuth client id at build time. Until then there is nothing to connect here — this is not
            something to fix on your machine.
          </p>
        </div>
      );
    case 'disconnected':
      return canConnect ? (
        <div className="flex flex-col items-start gap-3">
          <p className={TEXT}>
            No GitHub account is connected on this machine. Connecting lets the Repository tab push and pull as you.
          </p>
          <Button variant="primary" size="sm" disabled={busy} loading={busy} onClick={props.onConnect}>
            Connect GitHub
          </Button>
        </div>
      ) : (
        <p className={TEXT}>Not connected.</p>
      );
    case 'connecting':
      return (
        <div className="flex flex-col items-start gap-3">
          {view.pageNotOpened ? (
            <p role="status" className="text-base text-warn-text">
              {DEVICE_PAGE_NOT_OPENED_SENTENCE}
            </p>
          ) : null}
          <p className={TEXT}>
            Open{' '}
            <a
              href={view.flow.verificationUri || `https://${GITHUB_WEB_HOST}/login/device`}
              onClick={(e) => {
                e.preventDefault();
                props.onOpenDevicePage();
              }}
              className="text-fg underline"
            >
              {GITHUB_WEB_HOST}/login/device
            </a>{' '}
            and enter this code:
          </p>
          <p aria-label="Your GitHub device code" className="font-mono text-2xl tracking-[0.3em] text-fg">
            {view.flow.userCode}
          </p>
          <p className={`flex items-center gap-2 ${TEXT}`} aria-live="polite">
            <Spinner size={14} />
            {view.flow.note ?? FLOW_SENTENCES.waiting}
          </p>
          <Button variant="secondary" size="sm" onClick={props.onCancel}>
            Cancel
          </Button>
        </div>
      );
    case 'connected': {
      const { identity } = view;
      return (
        <div className="flex flex-col items-start gap-3">
          <div className="flex items-center gap-2">
            {identity.avatarUrl !== '' && isGithubAvatarUrl(identity.avatarUrl) ? (
              <img src={identity.avatarUrl} alt="" width={28} height={28} className="rounded-full" />
            ) : null}
            <Check size={16} aria-hidden="true" className="text-ok-text" />
            <span className="font-medium text-fg">{identity.login}</span>
          </div>
          {identity.scopes.length > 0 ? <p className="font-mono text-xs text-fg-muted">{identity.scopes.join(' · ')}</p> : null}
          {identity.verified ? null : <p className="text-sm text-fg-faint">{view.unverifiedNote ?? STORED_SENTENCE}</p>}
          {canConnect ? (
            props.confirmingDisconnect ? (
              <div className="flex flex-col items-start gap-2">
                <p className={TEXT}>
                  Disconnect this machine? The token is removed from the keychain — the account on GitHub itself is
                  untouched.
                </p>
                <div className="flex gap-2">
                  <Button variant="danger" size="sm" disabled={busy} loading={busy} onClick={props.onConfirmDisconnect}>
                    Disconnect
                  </Button>
                  <Button variant="secondary" size="sm" disabled={busy} onClick={props.onKeep}>
                    Keep it
                  </Button>
                </div>
              </div>
            ) : (
              <div className="flex gap-2">
                <Button variant="secondary" size="sm" disabled={busy} onClick={props.onVerify}>
                  Verify
                </Button>
                <Button variant="ghost" size="sm" disabled={busy} onClick={props.onDisconnect}>
                  Disconnect
                </Button>
              </div>
            )
          ) : null}
        </div>
      );
    }
    case 'error':
      return (
        <div className="flex flex-col items-start gap-2" role="alert">
          <Badge tone="danger">{view.error.code}</Badge>
          <p className="text-base text-fg">{view.error.message}</p>
          {canConnect ? (
            <Button variant="secondary" size="sm" disabled={busy} onClick={props.onConnect}>
              Try again
            </Button>
          ) : null}
        </div>
      );
  }
}
