// The demo accounts the sign-in screen offers. The addresses are the demo
// store's seeded owner and client manager.
export const DEMO_SIGN_IN = {
  ownerEmail: 'maya@tolvaran.example',
  cmEmail: 'eli@tolvaran.example',
  /** Any non-empty password works in the demo until one is set through recovery. */
  passwordPrefill: 'demo',
} as const;
