// One complete brief, signed and as a draft, for the lint and sign-off tests.
import { demoBriefData, type BriefData } from '@/lib/brief';

export const SIGNED_BRIEF: BriefData = demoBriefData({
  legalName: 'Harbour Lane Bakery Ltd',
  tradingName: 'Harbour Lane',
  whatTheBusinessDoes: 'A neighbourhood bakery selling sourdough and pastries to early commuters.',
  contactName: 'Dana Example',
  contactEmail: 'dana@harbour.example',
  domain: 'harbour.example',
  deadline: '2026-12-04',
  deadlineType: 'target',
  version: '1.0',
  cmName: 'Casey Manager',
  cmInitials: 'CM',
  signedOn: '2026-08-14',
  hardNos: ['Stock photos of croissants'],
});

/** The same brief before sign-off: its only lint finding is R8. */
export const DRAFT_BRIEF: BriefData = { ...SIGNED_BRIEF, signOff: null };
