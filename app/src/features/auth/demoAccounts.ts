import { DEMO_CM_EMAIL, DEMO_OWNER_EMAIL } from '@/lib/demo/ids';

// What the sign-in screen offers in a demo build: the seeded owner and client
// manager, and a password to start from.
export const DEMO_SIGN_IN = {
  ownerEmail: DEMO_OWNER_EMAIL,
  cmEmail: DEMO_CM_EMAIL,
  /** Any non-empty password works in the demo until one is set through recovery. */
  passwordPrefill: 'demo',
} as const;
