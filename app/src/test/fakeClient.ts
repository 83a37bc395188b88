import { vi } from 'vitest';
import type { AppRoleName, AppSession, AuthStateListener, DataSurface, DemoRecoveryHint, ProfileRow, TolvaranClient } from '@/lib/supabase';

export function profileRow(id: string, role: AppRoleName, over: Partial<ProfileRow> = {}): ProfileRow {
  return {
    id,
    email: `${id}@studio.example`,
    display_name: `Person ${id}`,
    role,
    active: true,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-01T00:00:00Z',
    ...over,
  };
}

export function sessionFor(role: AppRoleName, id = 'u1'): AppSession {
  return { userId: id, email: `${id}@studio.example`, profile: profileRow(id, role) };
}

export interface FakeClient {
  client: TolvaranClient;
  /** Publishes a session change as the auth surface would. */
  emit(session: AppSession | null): void;
  auth: {
    getSession: ReturnType<typeof vi.fn>;
    signIn: ReturnType<typeof vi.fn>;
    signOut: ReturnType<typeof vi.fn>;
    requestPasswordReset: ReturnType<typeof vi.fn>;
    verifyRecovery: ReturnType<typeof vi.fn>;
    updatePassword: ReturnType<typeof vi.fn>;
    abandonRecovery: ReturnType<typeof vi.fn>;
  };
  listProfiles: ReturnType<typeof vi.fn>;
  setActingRole: ReturnType<typeof vi.fn>;
}

/** A client whose every auth and profile answer the test decides. */
export function fakeClient(
  opts: {
    mode?: 'live' | 'demo';
    session?: AppSession | null;
    hint?: DemoRecoveryHint | null;
    /** Further readers the test answers itself. */
    db?: Partial<DataSurface>;
  } = {},
): FakeClient {
  const listeners = new Set<AuthStateListener>();
  const auth = {
    getSession: vi.fn(async () => opts.session ?? null),
    signIn: vi.fn(),
    signOut: vi.fn(async () => {}),
    requestPasswordReset: vi.fn(async () => null),
    verifyRecovery: vi.fn(),
    updatePassword: vi.fn(async () => {}),
    abandonRecovery: vi.fn(async () => {}),
  };
  const listProfiles = vi.fn(async () => (opts.session ? [opts.session.profile] : []));
  const setActingRole = vi.fn();
  const onAuthStateChange = (l: AuthStateListener) => {
    listeners.add(l);
    return () => listeners.delete(l);
  };
  const demo =
    opts.mode === 'demo'
      ? {
          setActingRole,
          roles: ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor', 'partner'] as AppRoleName[],
          reset: vi.fn(),
          lastRecovery: () => opts.hint ?? null,
        }
      : undefined;
  const client = {
    mode: opts.mode ?? 'live',
    auth: { ...auth, onAuthStateChange },
    db: { listProfiles, ...opts.db },
    demo,
    raw: null,
  } as unknown as TolvaranClient;
  return { client, emit: (s) => listeners.forEach((l) => l(s)), auth, listProfiles, setActingRole };
}
