import { NOTHING_FURTHER } from './options';
import { SIGN_STATEMENT } from './signStatement';
import { DOCS_12_SHA256, SPEC_VERSION } from './standard';
import type { BriefData, BriefValue, TableRow } from './types';

export interface DemoSystemsSeed {
  /** Engagement kinds beyond the website. */
  readonly kinds: readonly string[];
  readonly whatRunsBehindIt: string;
  readonly deployment: 'cloud' | 'on_site' | 'both';
  readonly dataSensitivity?: string;
  readonly integrations?: readonly string[];
  readonly hardware?: { readonly rows: readonly TableRow[]; readonly total: string };
}

export interface DemoBriefSeed {
  readonly legalName: string;
  readonly tradingName: string;
  readonly whatTheBusinessDoes: string;
  readonly contactName: string;
  readonly contactEmail: string;
  readonly domain: string;
  readonly deadline: string;
  readonly deadlineType: 'fixed' | 'target';
  readonly version: string;
  readonly cmName: string;
  readonly cmInitials: string;
  readonly signedOn: string;
  readonly hardNos: readonly string[];
  readonly systems?: DemoSystemsSeed;
  readonly notCovered?: string;
}

const NO = { on: false, detail: '' } as const;

/** A calendar day some days after another, by UTC arithmetic (no clock involved). */
function dayAfter(isoDay: string, days: number): string {
  const at = new Date(`${isoDay}T12:00:00.000Z`);
  if (Number.isNaN(at.getTime())) return isoDay;
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

/**
 * A complete, signed payload that passes the brief lint, for the demo store's
 * fixtures. Without `systems` it is a website-only build with every
 * conditional trigger off; with it the systems rows are answered to match.
 */
export function demoBriefData(seed: DemoBriefSeed): BriefData {
  const systems = seed.systems;
  const kinds = systems
    ? [
        'website',
        ...systems.kinds.filter((kind) => kind !== 'website'),
        ...(systems.hardware && !systems.kinds.includes('hardware') ? ['hardware'] : []),
      ]
    : ['website'];
  const writtenBy = dayAfter(seed.signedOn, 21);

  const values: Record<string, BriefValue> = {
    'client.entity_name': { legal_name: seed.legalName, trading_name: seed.tradingName },
    'client.what_the_business_does': seed.whatTheBusinessDoes,
    'client.primary_contact': {
      name: seed.contactName,
      role: 'Owner',
      channel: seed.contactEmail,
      hours: 'Weekdays, 09:00 to 17:00',
    },
    'client.approver': 'Same as above',
    'client.existing_presence': NO,
    'commercial.build_tier': systems ? 'base_plus_services' : 'frontend_only',
    'commercial.payment_timing': 'thirds',
    'commercial.deadline_type': seed.deadlineType,
    'commercial.deadline_date': seed.deadline,
    'commercial.retainer': NO,
    'audience.languages': ['English'],
    'audience.default_locale': 'English',
    'audience.register_per_language': [
      { language: 'English', register: 'Plain and warm, first person plural, no jargon' },
    ],
    'audience.visitor_and_device': {
      visitor: `Regular customers of ${seed.tradingName} and people nearby looking for it`,
      device: 'phone',
    },
    'scope.engagement_kind': kinds,
    'scope.payments': NO,
    'scope.booking': NO,
    'scope.admin': NO,
    'scope.enquiries': NO,
    'scope.third_party_integrations': NO,
    'scope.out_of_scope': ['Online shop', 'Blog and newsletter'],
    'scope.not_covered': seed.notCovered ?? NOTHING_FURTHER,
    'design.palette_choice': 'propose',
    'design.brand_guidelines': NO,
    'design.client_designer': NO,
    'design.references_loved': [
      'https://example.com/bakery — because the menu reads in one glance',
      'https://example.org/studio — because the photography leads and the text stays quiet',
    ],
    'design.motion_level': 'restrained',
    'design.imagery_plan': ['procedural_svg_first'],
    'content.who_writes_per_language': [{ language: 'English', writer: 'Tolvaran', by_when: writtenBy }],
    'content.testimonials': NO,
    'content.do_not_invent': ['Founding year', 'Awards and press mentions'],
    'legal.privacy_contact': seed.contactEmail,
    'legal.terms_scope': 'brochure_short_form',
    'legal.analytics': ['plausible'],
    'legal.processors': NO,
    'legal.footer_credit_optout': NO,
    'legal.legal_page_approver': seed.contactName,
    'technical.domain': { domain: seed.domain, owner: 'The client', registrar: 'Namecheap' },
    'technical.dns_access': { who: seed.contactName, turnaround: 'Within a working day' },
    'technical.existing_analytics': NO,
    'technical.account_ownership': 'The client',
    'deal_breakers.hard_nos': [...seed.hardNos],
    'deal_breakers.cultural_constraints': NO,
    'deal_breakers.immovable_constraints':
      seed.deadlineType === 'fixed' ? [`The ${seed.deadline} launch date`] : ['none'],
  };

  if (systems) {
    values['scope.systems_scope'] = systems.whatRunsBehindIt;
    values['technical.deployment_environment'] = systems.deployment;
    if (systems.dataSensitivity !== undefined) {
      values['technical.data_sensitivity'] = systems.dataSensitivity;
    }
    if (systems.integrations && systems.integrations.length > 0) {
      values['scope.integrations'] = [...systems.integrations];
      // A brief that names integrations and says it connects to nothing would
      // contradict itself.
      values['scope.third_party_integrations'] = { on: true, detail: systems.integrations.join(', ') };
    }
    if (systems.hardware) {
      values['scope.hardware'] = systems.hardware.rows.map((hardwareRow) => ({ ...hardwareRow }));
      values['scope.hardware_paid_upfront'] = true;
      values['commercial.hardware_line'] = systems.hardware.total;
    }
  }

  return {
    values,
    assets: {
      'assets.logo': { status: 'attached' },
      'assets.favicon': {
        status: 'to-come',
        due_date: dayAfter(seed.signedOn, 7),
        owner: seed.contactName,
      },
      'assets.social_profiles': { status: 'build-without', cm_initials: seed.cmInitials },
    },
    flags: {
      brandFontsExist: false,
      brandFontLacksScript: false,
      whatsappContact: false,
      ticketing: false,
      nativeWrapper: false,
      paymentHeavy: false,
    },
    tbd: [],
    signOff: {
      cm_name: seed.cmName,
      date: seed.signedOn,
      brief_version: seed.version,
      initials: seed.cmInitials,
      statement: SIGN_STATEMENT,
    },
    amendments: [],
    specVersion: SPEC_VERSION,
    specSha: DOCS_12_SHA256,
  };
}
