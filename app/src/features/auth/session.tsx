import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useToast } from '@/components/ui/Toast';
import type { AppRoleName, AppSession, ClientMode, TolvaranClient } from '@/lib/supabase';
import { getClient } from '@/lib/supabase/client';
import { PROFILE_RECHECK_INTERVAL_MS, RECHECK_SIGN_OUT_MESSAGES, recheckProfile } from './recheck';

export type SessionStatus = 'loading' | 'signed-out' | 'signed-in';

export interface SessionApi {
  readonly status: SessionStatus;
  /** Non-null exactly when `status` is signed-in. */
  readonly session: AppSession | null;
  readonly mode: ClientMode;
  readonly client: TolvaranClient;
  /** Rejects with the auth surface's failure and leaves the state as it was. */
  signIn(email: string, password: string): Promise<void>;
  signOut(): Promise<void>;
  /** Demo only; null against a live backend, so nobody can offer a role switch there. */
  readonly setActingRole: ((role: AppRoleName) => void) | null;
  /** The roles the demo offers for the switch; empty in live mode. */
  readonly demoRoles: readonly AppRoleName[];
}

const SessionContext = createContext<SessionApi | null>(null);

interface SessionState {
  status: SessionStatus;
  session: AppSession | null;
}

const LOADING: SessionState = { status: 'loading', session: null };

function stateFor(session: AppSession | null): SessionState {
  return session ? { status: 'signed-in', session } : { status: 'signed-out', session: null };
}

export interface SessionProviderProps {
  children: ReactNode;
  /** The client to hold; the application's one client by default. Tests pass their own. */
  client?: TolvaranClient;
  /**
   * The session boot already read from that client, when it had it at once:
   * the first render is then the screen itself, not "Restoring session".
   */
  initial?: AppSession | null;
}

/** Holds who is signed in, the client it came from, and the verbs that change it. */
export function SessionProvider({ children, client: given, initial }: SessionProviderProps) {
  const [client] = useState<TolvaranClient>(() => given ?? getClient());
  const [known] = useState(initial !== undefined);
  const [state, setState] = useState<SessionState>(() => (initial === undefined ? LOADING : stateFor(initial)));
  const { toast } = useToast();

  // The recheck reads the newest session through this reference, so a
  // refresh does not re-arm its clocks.
  const sessionRef = useRef<AppSession | null>(initial ?? null);
  const mounted = useRef(true);
  const apply = useCallback((session: AppSession | null) => {
    if (!mounted.current) return;
    sessionRef.current = session;
    setState(stateFor(session));
  }, []);

  useEffect(() => {
    mounted.current = true;
    // A session boot handed over is current until the client reports a change.
    if (!known) client.auth.getSession().then(apply, () => apply(null));
    const unsubscribe = client.auth.onAuthStateChange(apply);
    return () => {
      mounted.current = false;
      unsubscribe();
    };
  }, [client, apply, known]);

  const inFlight = useRef(false);
  const signedIn = state.status === 'signed-in';
  useEffect(() => {
    if (!signedIn) return;
    const run = async () => {
      const current = sessionRef.current;
      if (inFlight.current || !current) return;
      inFlight.current = true;
      try {
        const verdict = await recheckProfile(client, current.userId);
        // A verdict about somebody who is no longer signed in here says nothing.
        if (!mounted.current || sessionRef.current?.userId !== current.userId) return;
        if (verdict.kind === 'refresh') {
          apply(verdict.session);
        } else if (verdict.kind === 'sign-out') {
          // The window is signed out at once; the network call may follow at leisure.
          apply(null);
          toast({ title: 'Signed out', description: RECHECK_SIGN_OUT_MESSAGES[verdict.reason], tone: 'warn', duration: 0 });
          client.auth.signOut().catch(() => {});
        }
      } finally {
        inFlight.current = false;
      }
    };
    const onFocus = () => void run();
    window.addEventListener('focus', onFocus);
    const timer = window.setInterval(onFocus, PROFILE_RECHECK_INTERVAL_MS);
    return () => {
      window.removeEventListener('focus', onFocus);
      window.clearInterval(timer);
    };
  }, [signedIn, client, apply, toast]);

  const signIn = useCallback(
    async (email: string, password: string) => {
      const session = await client.auth.signIn(email, password);
      apply(session);
    },
    [client, apply],
  );

  const signOut = useCallback(async () => {
    await client.auth.signOut();
    apply(null);
  }, [client, apply]);

  const demo = client.demo;
  const setActingRole = useMemo(() => (demo ? (role: AppRoleName) => demo.setActingRole(role) : null), [demo]);

  const api = useMemo<SessionApi>(
    () => ({
      status: state.status,
      session: state.session,
      mode: client.mode,
      client,
      signIn,
      signOut,
      setActingRole,
      demoRoles: demo ? demo.roles : [],
    }),
    [state, client, signIn, signOut, setActingRole, demo],
  );

  return <SessionContext.Provider value={api}>{children}</SessionContext.Provider>;
}

export function useSession(): SessionApi {
  const api = useContext(SessionContext);
  if (!api) throw new Error('Tolvaran Plim: useSession() requires a <SessionProvider> above it.');
  return api;
}

/** The session of a screen behind AuthGate; calling it elsewhere is a programming error. */
export function useAuthedSession(): AppSession {
  const { session } = useSession();
  if (!session) throw new Error('Tolvaran Plim: useAuthedSession() was called outside <AuthGate>.');
  return session;
}

/** The acting role, or null while signed out or still loading. */
export function useRole(): AppRoleName | null {
  return useSession().session?.profile.role ?? null;
}
