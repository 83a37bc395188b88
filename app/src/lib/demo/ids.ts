// Every seeded row has a readable, plainly fake uuid-shaped id: nobody takes a
// "dem0..." row for a real record in a screenshot or a report.
export function demoId(suffix: string): string {
  return `dem00000-0000-4000-8000-${suffix.padStart(12, '0')}`;
}

// The seeded accounts' addresses; the sign-in screen offers the first two.
export const DEMO_OWNER_EMAIL = 'maya@tolvaran.example';
export const DEMO_CM_EMAIL = 'eli@tolvaran.example';
export const DEMO_PARTNER_EMAIL = 'ronen@referrals.example';

export const DEMO_IDS = {
  ownerProfile: demoId('a1'),
  cmProfile: demoId('a2'),
  partnerProfile: demoId('a3'),
  projectReview: demoId('b1'),
  projectPlanning: demoId('b2'),
  projectRelease: demoId('b3'),
  projectArchived: demoId('b4'),
  briefReview: demoId('c1'),
  briefPlanning: demoId('c2'),
  briefRelease: demoId('c3'),
  briefArchived: demoId('c4'),
  internalTestReview: demoId('d1'),
  internalTestRelease: demoId('d2'),
  qaReviewRun1: demoId('e1'),
  qaReleaseRun1: demoId('e2'),
  qaReleaseRun2: demoId('e3'),
  handoffRelease: demoId('f1'),
  metricsReviewJul: demoId('g1'),
  metricsReviewAug: demoId('g2'),
  metricsReleaseJul: demoId('g3'),
  agreementPlanning: demoId('h1'),
  agreementRelease: demoId('h2'),
  signatureRelease: demoId('h3'),
  agreementPartner: demoId('h4'),
  agreementNewContractor: demoId('h5'),
  clientRetainer: demoId('j1'),
  clientDelivery: demoId('j2'),
  interactionRetainer1: demoId('j3'),
  interactionRetainer2: demoId('j4'),
  interactionDelivery1: demoId('j5'),
  changeOrderAccepted: demoId('k1'),
  changeOrderQuoted: demoId('k2'),
  changeOrderDelivered: demoId('k3'),
  docCategoryOperations: 'operations',
  docCategoryLegal: 'legal_and_finance',
  docCategoryServices: 'services',
} as const;

/** The demo session starts as the owner, so every role-gated surface is reachable. */
export const DEMO_SIGNED_IN_PROFILE_ID = DEMO_IDS.ownerProfile;

/** The portal's tenant when a staff session acts as partner. */
export const DEMO_PARTNER_PROFILE_ID = DEMO_IDS.partnerProfile;
