// The settings screen's GitHub block: this machine's connection, the
// device-flow sign-in paced by GitHub, verify and a two-step disconnect.
import { useCallback, useEffect, useState } from 'react';
import { useToast } from '@/components/ui/Toast';
import { useRole } from '@/features/auth/session';
import { isDesktopShell } from '@/lib/shell';
import {
  FLOW_IDLE,
  GITHUB_DEVICE_URL,
  UNVERIFIED_SENTENCE,
  applyPoll,
  applyPollFailure,
  beginFlow,
  expireFlow,
  flowExpired,
  type DeviceFlowState,
} from './deviceFlow';
import { canConnectGithub } from './gating';
import { GithubConnectView, type GithubView } from './GithubConnectView';
import { openExternal } from './links';
import { githubDevicePoll, githubDeviceStart, githubDisconnect, githubIdentity, githubIdentityVerify } from './wire';

export function GithubConnect() {
  const role = useRole();
  const { toast } = useToast();
  const [view, setView] = useState<GithubView>({ phase: 'loading' });
  const [machine, setMachine] = useState<DeviceFlowState>(FLOW_IDLE);
  const [busy, setBusy] = useState(false);
  const [confirmingDisconnect, setConfirmingDisconnect] = useState(false);
  // The device page opens by itself only soon after the click; a code that
  // comes later finds the opener refusing, and the person must be told.
  const [pageNotOpened, setPageNotOpened] = useState(false);

  const refreshIdentity = useCallback(async () => {
    if (!isDesktopShell()) {
      setView({ phase: 'not-desktop' });
      return;
    }
    const result = await githubIdentity();
    if (!result.ok) setView(result.error.code === 'NOT_CONFIGURED' ? { phase: 'not-configured' } : { phase: 'error', error: result.error });
    else if (result.value === null) setView({ phase: 'disconnected' });
    else setView({ phase: 'connected', identity: result.value });
  }, []);

  useEffect(() => {
    void refreshIdentity();
  }, [refreshIdentity]);

  // One timer while waiting; any change of the machine or unmounting clears it,
  // and a poll answering after that is dropped.
  useEffect(() => {
    if (machine.phase !== 'waiting') return;
    let current = true;
    const timer = setTimeout(async () => {
      if (flowExpired(machine, Date.now())) {
        setMachine(FLOW_IDLE);
        const expired = expireFlow();
        if (expired.phase === 'failed') setView({ phase: 'error', error: { code: expired.code, message: expired.sentence } });
        return;
      }
      const poll = await githubDevicePoll(machine.flowId);
      if (!current) return;
      const next = poll.ok ? applyPoll(machine, poll.value) : applyPollFailure(machine, poll.error);
      if (next.phase === 'connected') {
        setMachine(FLOW_IDLE);
        setView({ phase: 'connected', identity: next.identity });
        toast({ title: `Connected as ${next.identity.login}`, tone: 'ok' });
      } else if (next.phase === 'failed') {
        setMachine(FLOW_IDLE);
        setView({ phase: 'error', error: { code: next.code, message: next.sentence } });
      } else {
        setMachine({ ...next } as DeviceFlowState);
      }
    }, machine.intervalMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [machine, toast]);

  const connect = async () => {
    setPageNotOpened(false);
    setBusy(true);
    const start = await githubDeviceStart();
    setBusy(false);
    if (!start.ok) {
      setView(start.error.code === 'NOT_CONFIGURED' ? { phase: 'not-configured' } : { phase: 'error', error: start.error });
      return;
    }
    setMachine(beginFlow(start.value, Date.now()));
    if (!(await openExternal(start.value.verificationUri || GITHUB_DEVICE_URL))) setPageNotOpened(true);
  };

  const cancel = () => {
    setMachine(FLOW_IDLE);
    void refreshIdentity();
  };

  const openDevicePage = () => {
    const uri = machine.phase === 'waiting' && machine.verificationUri ? machine.verificationUri : GITHUB_DEVICE_URL;
    void openExternal(uri).then((opened) => {
      if (opened) setPageNotOpened(false);
    });
  };

  const verify = async () => {
    setBusy(true);
    const result = await githubIdentityVerify();
    setBusy(false);
    if (!result.ok) {
      toast({ title: 'Could not verify', description: result.error.message, tone: 'danger' });
      return;
    }
    if (result.value === null) {
      setView({ phase: 'disconnected' });
      toast({ title: 'GitHub disconnected', tone: 'neutral' });
      return;
    }
    const identity = result.value;
    setView(identity.verified ? { phase: 'connected', identity } : { phase: 'connected', identity, unverifiedNote: UNVERIFIED_SENTENCE });
    if (identity.verified) toast({ title: `Connected as ${identity.login}`, tone: 'ok' });
  };

  const confirmDisconnect = async () => {
    setBusy(true);
    const result = await githubDisconnect();
    setBusy(false);
    setConfirmingDisconnect(false);
    if (!result.ok) {
      toast({ title: 'Could not disconnect', description: result.error.message, tone: 'danger' });
      return;
    }
    setView({ phase: 'disconnected' });
    toast({ title: 'GitHub disconnected', tone: 'neutral' });
  };

  const shown: GithubView = machine.phase === 'waiting' ? { phase: 'connecting', flow: machine, pageNotOpened } : view;
  return (
    <GithubConnectView
      view={shown}
      canConnect={canConnectGithub(role)}
      busy={busy}
      confirmingDisconnect={confirmingDisconnect}
      onConnect={() => void connect()}
      onCancel={cancel}
      onOpenDevicePage={openDevicePage}
      onVerify={() => void verify()}
      onDisconnect={() => setConfirmingDisconnect(true)}
      onConfirmDisconnect={() => void confirmDisconnect()}
      onKeep={() => setConfirmingDisconnect(false)}
    />
  );
}
