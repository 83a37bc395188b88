import { computeSpecSha } from './hash';
import { SPEC_VERSION } from './standard';
import { ASSET_FIELD_IDS, BRIEF_FIELD_IDS, type BriefFieldId } from './ids';
import {
  ANALYTICS_OPTIONS,
  BOOKING_MODES,
  BUILD_TIERS,
  DATA_SENSITIVITY_LEVELS,
  DEADLINE_TYPES,
  DEPLOYMENT_ENVIRONMENTS,
  DEVICE_SPLITS,
  ENGAGEMENT_KINDS,
  HARDWARE_COLUMNS,
  IMAGERY_PLANS,
  MOTION_LEVELS,
  PALETTE_CHOICES,
  PAYMENT_TIMINGS,
  PHOTO_IMAGERY_PLANS,
  TERMINAL_TYPES,
  TERMS_SCOPES,
  TRANSACTIONAL_EMAILS,
  YES_NO_UNKNOWN,
} from './options';
import { FIELD_PROSE } from './prose';
import {
  anyEmailSends,
  beyondAWebsite,
  choiceIs,
  defaultLocaleIsHebrew,
  flagOn,
  hardwareInScope,
  multiIncludes,
  paymentsInScope,
  shipsRtlLocale,
  toggleOn,
} from './readers';
import type {
  BriefData,
  BriefField,
  BriefSection,
  BriefSpec,
  FieldKind,
  Req,
  SectionId,
} from './types';

export { DOCS_12_SHA256, SPEC_SHA, SPEC_VERSION } from './standard';

export const DOC_HEADING_COUNT = 13;
export const SECTION_COUNT = 10;
export const FIELD_COUNT = 75;
export const ROWS_PER_SECTION: readonly number[] = [6, 8, 5, 13, 8, 10, 4, 8, 10, 3];
export const COUNTS = { required: 40, conditional: 30, optional: 5 } as const;
export const LINT_RULE_COUNT = 9;

const SPEC_DOC = 'docs/12-brief-standard.md';

interface RowExtras {
  readonly when?: (data: BriefData) => boolean;
  readonly whenLabel?: string;
  readonly shapeField?: true;
  readonly acceptsNothingFurther?: true;
}

function sectionOf(id: BriefFieldId): SectionId {
  const key = id.slice(0, id.indexOf('.'));
  const index = SECTION_KEYS.indexOf(key);
  if (index < 0) throw new Error(`Unknown brief section key: ${key}`);
  return (index + 1) as SectionId;
}

function row(
  id: BriefFieldId,
  label: string,
  req: Req,
  kind: FieldKind,
  placeholders: readonly string[],
  extras: RowExtras = {},
): BriefField {
  const section = sectionOf(id);
  const prose = FIELD_PROSE[id];
  return {
    id,
    section,
    label,
    ...(prose.hint !== undefined ? { hint: prose.hint } : {}),
    why: prose.why,
    filledMeans: prose.filledMeans,
    req,
    ...(extras.when ? { when: extras.when, whenLabel: extras.whenLabel } : {}),
    kind,
    placeholders,
    ...(prose.provenance !== undefined ? { provenance: prose.provenance } : {}),
    specRef: `${SPEC_DOC} §${section}`,
    ...(extras.shapeField ? { shapeField: true as const } : {}),
    ...(extras.acceptsNothingFurther ? { acceptsNothingFurther: true as const } : {}),
  };
}

/** A conditional row gated by its own toggle: always on screen, required once answered Yes. */
function self(id: BriefFieldId, whenLabel: string): RowExtras {
  return { when: (data) => toggleOn(data, id), whenLabel };
}

const HARDWARE_LABEL = 'required because §4 says the build includes a hardware deployment';
const PAYMENTS_LABEL = 'required because §4 says the site takes payments';
const BEYOND_LABEL = 'required because §4 says this build is more than a website';

const ASSET_PLACEHOLDERS = ['[DATE]', '[WHO]', '[__]'];
const ASSET: FieldKind = { kind: 'assetRow' };
const TEXT: FieldKind = { kind: 'text' };
const PARAGRAPH: FieldKind = { kind: 'paragraph' };

const SECTION_KEYS = [
  'client',
  'commercial',
  'audience',
  'scope',
  'design',
  'assets',
  'content',
  'legal',
  'technical',
  'deal_breakers',
];

const FIELDS: readonly BriefField[] = [
  // §1 Client & business
  row(
    'client.entity_name',
    'Company name',
    'R',
    {
      kind: 'composite',
      parts: [
        { key: 'legal_name', label: 'Legal company name (as on the invoice)', kind: 'text' },
        { key: 'trading_name', label: 'Trading name / what customers call them', kind: 'text' },
      ],
    },
    ['[NAME]', '[NAME, or "same"]'],
  ),
  row('client.what_the_business_does', 'What does this business actually do?', 'R', PARAGRAPH, [
    '[PARAGRAPH]',
  ]),
  row('client.primary_contact', 'Main contact', 'R', { kind: 'contact' }, [
    '[NAME]',
    '[ROLE]',
    '[PHONE / EMAIL / WHATSAPP]',
    '[WHEN]',
  ]),
  row('client.approver', 'Who can say yes?', 'R', TEXT, ['[NAME + ROLE, or "same as above"]']),
  row(
    'client.existing_presence',
    'Do they already have a website or shop online?',
    'C',
    { kind: 'toggle', detailLabel: 'The links, and what happens to each at launch' },
    ['[LINKS]', '[replaced / stays / redirects to the new one]'],
    self(
      'client.existing_presence',
      'required because §1 says an existing site or social presence exists',
    ),
  ),
  row(
    'client.competitors_admired',
    'Businesses they admire or compete with',
    'O',
    { kind: 'list', itemLabel: 'Link' },
    ['[LINKS — optional but useful]'],
  ),

  // §2 Commercial
  row('commercial.build_tier', 'How is this priced?', 'R', { kind: 'choice', options: BUILD_TIERS }, []),
  row(
    'commercial.payment_timing',
    'When does the client pay?',
    'R',
    { kind: 'choice', options: PAYMENT_TIMINGS },
    [],
  ),
  row('commercial.payment_note', 'Describe the payment plan', 'C', TEXT, ['[THE PLAN, in plain words]'], {
    when: (data) => choiceIs(data, 'commercial.payment_timing', 'custom'),
    whenLabel: 'required because §2 says the payment plan is something else',
  }),
  row(
    'commercial.deadline_type',
    'Is there a deadline?',
    'R',
    { kind: 'choice', options: DEADLINE_TYPES },
    [],
    { shapeField: true },
  ),
  row('commercial.deadline_date', 'The date', 'C', { kind: 'date' }, ['[DEADLINE DATE]'], {
    when: (data) =>
      choiceIs(data, 'commercial.deadline_type', 'fixed') ||
      choiceIs(data, 'commercial.deadline_type', 'target'),
    whenLabel: 'required because §2 says there is a deadline',
    shapeField: true,
  }),
  row(
    'commercial.retainer',
    'Do they keep paying us after launch?',
    'R',
    { kind: 'toggle', detailLabel: 'What it covers' },
    ['[WHAT IT COVERS]'],
  ),
  row(
    'commercial.hardware_line',
    'Hardware total — per unit, paid upfront',
    'C',
    { kind: 'money' },
    ['[PER-UNIT × QUANTITY = TOTAL]'],
    { when: hardwareInScope, whenLabel: HARDWARE_LABEL },
  ),
  row('commercial.budget_ceiling', 'Budget ceiling', 'O', { kind: 'money' }, [
    '[AMOUNT or RANGE — optional]',
  ]),

  // §3 Audience & locales
  row(
    'audience.languages',
    'Which languages will the site be in?',
    'R',
    { kind: 'list', itemLabel: 'Language' },
    ['[LANGUAGE]'],
    { shapeField: true },
  ),
  // Free text on purpose: lint rule 5 exists to catch "bilingual" typed here,
  // and a select could never fail it.
  row('audience.default_locale', 'THE LANGUAGE THE SITE OPENS IN', 'R', TEXT, ['[ONE LANGUAGE]'], {
    shapeField: true,
  }),
  row(
    'audience.register_per_language',
    'How should each language sound?',
    'R',
    {
      kind: 'table',
      columns: [
        { key: 'language', label: 'Language' },
        { key: 'register', label: 'How it should sound' },
      ],
    },
    ['[LANGUAGE]', '[DIALECT + TONE]'],
  ),
  row(
    'audience.glossary_source',
    'Words of theirs we must keep exactly',
    'C',
    {
      kind: 'table',
      columns: [
        { key: 'term', label: 'Their word' },
        { key: 'meaning', label: 'What it means' },
        { key: 'never', label: 'Never write' },
      ],
    },
    ['[THEIR WORD]', '[WHAT IT MEANS]', '[THE WRONG VERSION]'],
    {
      when: (data) => toggleOn(data, 'client.existing_presence'),
      whenLabel: 'required because §1 says an existing site exists',
    },
  ),
  row(
    'audience.visitor_and_device',
    'Who will actually use this website?',
    'R',
    {
      kind: 'composite',
      parts: [
        { key: 'visitor', label: 'In one line, who are they?', kind: 'text' },
        {
          key: 'device',
          label: 'Are they on a phone or a computer?',
          kind: 'choice',
          options: DEVICE_SPLITS,
        },
      ],
    },
    ['[ONE LINE — who they are]'],
  ),

  // §4 Scope
  row(
    'scope.engagement_kind',
    'What kind of engagement is this?',
    'R',
    { kind: 'multichoice', options: ENGAGEMENT_KINDS, min: 1 },
    [],
    { shapeField: true },
  ),
  row('scope.systems_scope', 'What runs behind it?', 'C', PARAGRAPH, ['[WHAT RUNS BEHIND IT]'], {
    when: beyondAWebsite,
    whenLabel: BEYOND_LABEL,
  }),
  row(
    'scope.payments',
    'Will people pay through this build?',
    'R',
    { kind: 'toggle', detailLabel: 'What are they buying?' },
    ['[WHAT THEY BUY]'],
    { shapeField: true },
  ),
  row(
    'scope.booking',
    'Can people book or reserve?',
    'R',
    {
      kind: 'toggle',
      detailLabel: 'Confirmed automatically, or does a human confirm each one?',
      detailOptions: BOOKING_MODES,
    },
    [],
    { shapeField: true },
  ),
  row(
    'scope.admin',
    'Does anyone from the business log in to manage things?',
    'R',
    { kind: 'toggle', detailLabel: 'How many people, and what do they manage?' },
    ['[HOW MANY, and WHAT THEY MANAGE]'],
    { shapeField: true },
  ),
  row('scope.enquiries', 'Can customers send them a message through it?', 'R', { kind: 'toggle' }, []),
  row(
    'scope.transactional_emails',
    'Automatic emails it sends',
    'C',
    { kind: 'multichoice', options: TRANSACTIONAL_EMAILS, min: 1 },
    [],
    {
      when: (data) =>
        toggleOn(data, 'scope.payments') ||
        toggleOn(data, 'scope.booking') ||
        toggleOn(data, 'scope.enquiries'),
      whenLabel: 'required because §4 says the build takes payments, bookings or messages',
    },
  ),
  row(
    'scope.third_party_integrations',
    'Does it need to connect to anything they already use?',
    'C',
    { kind: 'toggle', detailLabel: 'The systems, named' },
    ['[CRM / POS / inventory / mailing list / WhatsApp / wallet tickets]'],
    self(
      'scope.third_party_integrations',
      'required because §4 says the build connects to something they already use',
    ),
  ),
  row(
    'scope.integrations',
    'The tools, APIs and devices to connect',
    'O',
    { kind: 'list', itemLabel: 'Tool, API or device' },
    ['[TOOL / API / DEVICE — optional]'],
  ),
  row(
    'scope.hardware',
    'Hardware to deploy',
    'C',
    { kind: 'table', columns: HARDWARE_COLUMNS },
    ['[DEVICE]', '[HOW MANY]', '[WHERE IT SITS]', '[Tolvaran / client]', '[WIFI / ETHERNET / POWER — or blank]'],
    { when: hardwareInScope, whenLabel: HARDWARE_LABEL },
  ),
  row(
    'scope.hardware_paid_upfront',
    'Hardware is paid upfront, before the order goes in — the client knows and accepts this',
    'C',
    { kind: 'boolean' },
    [],
    { when: hardwareInScope, whenLabel: HARDWARE_LABEL },
  ),
  row(
    'scope.out_of_scope',
    'Things we agreed we are NOT doing',
    'R',
    { kind: 'list', itemLabel: 'Out of scope' },
    ['[OUT OF SCOPE]'],
  ),
  row(
    'scope.not_covered',
    'Anything the sections above did not ask about',
    'R',
    PARAGRAPH,
    ['[ANYTHING NOT COVERED, or "Nothing further"]'],
    { acceptsNothingFurther: true },
  ),

  // §5 Design
  row(
    'design.palette_choice',
    'Do they have brand colours, or should we choose?',
    'R',
    { kind: 'choice', options: PALETTE_CHOICES },
    [],
  ),
  row('design.palette', 'Their brand colours', 'C', { kind: 'color', itemLabel: 'Colour' }, ['[#RRGGBB]'], {
    when: (data) => choiceIs(data, 'design.palette_choice', 'they_have'),
    whenLabel: 'required because §5 says the client has their own brand colours',
  }),
  row(
    'design.brand_guidelines',
    'Do they have brand guidelines?',
    'R',
    { kind: 'toggle', detailLabel: 'Where they are attached (see §6)' },
    [],
  ),
  row(
    'design.client_designer',
    'Do they have their own designer?',
    'R',
    { kind: 'toggle', detailLabel: 'Name + what they are providing' },
    ['[NAME + what they are providing]'],
  ),
  row(
    'design.references_loved',
    'Websites they LOVE — 2+, one line each on why',
    'R',
    { kind: 'list', itemLabel: 'URL — because REASON', min: 2 },
    ['[URL]', '[REASON]'],
  ),
  row(
    'design.references_hated',
    'Websites or looks they HATE',
    'O',
    { kind: 'list', itemLabel: 'URL or description — because REASON' },
    ['[URL or DESCRIPTION]'],
  ),
  row(
    'design.motion_level',
    'How much movement should the site have?',
    'R',
    { kind: 'choice', options: MOTION_LEVELS },
    [],
  ),
  row(
    'design.imagery_plan',
    'Where do the images come from?',
    'R',
    { kind: 'multichoice', options: IMAGERY_PLANS, min: 1 },
    [],
  ),

  // §6 Assets manifest
  row(
    'assets.logo',
    'Logo — the original file, plus the wide / stacked / one-colour versions',
    'R',
    ASSET,
    ASSET_PLACEHOLDERS,
  ),
  row('assets.favicon', 'Favicon / app icon source (SVG or 512 px and up)', 'R', ASSET, ASSET_PLACEHOLDERS),
  row('assets.photography', 'Photographs — and who is allowed to use them', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) =>
      PHOTO_IMAGERY_PLANS.some((plan) => multiIncludes(data, 'design.imagery_plan', plan)),
    whenLabel: "required because §5's imagery plan uses photographs",
  }),
  row('assets.brand_fonts', 'Brand fonts + the licence covering use on a website', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) => flagOn(data, 'brandFontsExist'),
    whenLabel: 'required because the brand has its own fonts',
  }),
  row('assets.rtl_face', 'Arabic / Hebrew font', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) => shipsRtlLocale(data) && flagOn(data, 'brandFontLacksScript'),
    whenLabel: 'required because §3 ships an RTL locale and the brand font lacks the script',
  }),
  row('assets.hero_video', 'Hero video / footage at full original quality', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) => choiceIs(data, 'design.motion_level', 'cinematic_hero'),
    whenLabel: 'required because §5 sets the motion level to cinematic hero',
  }),
  row('assets.social_profiles', 'Social profile links', 'R', ASSET, ASSET_PLACEHOLDERS),
  row(
    'assets.whatsapp_number',
    'WhatsApp business number in full international format',
    'C',
    ASSET,
    ASSET_PLACEHOLDERS,
    {
      when: (data) => flagOn(data, 'whatsappContact'),
      whenLabel: 'required because the site offers a WhatsApp contact',
    },
  ),
  row('assets.wallet_pass_art', 'Ticket / wallet-pass artwork', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) => flagOn(data, 'ticketing'),
    whenLabel: 'required because this build issues tickets',
  }),
  row('assets.store_assets', 'App store icons & splash images', 'C', ASSET, ASSET_PLACEHOLDERS, {
    when: (data) => flagOn(data, 'nativeWrapper'),
    whenLabel: 'required because this build ships a native wrapper',
  }),

  // §7 Content & copy
  row(
    'content.who_writes_per_language',
    'For each language: who writes the words, and by when',
    'R',
    {
      kind: 'table',
      columns: [
        { key: 'language', label: 'Language' },
        { key: 'writer', label: 'Who writes it' },
        { key: 'by_when', label: 'By when' },
      ],
    },
    ['[LANGUAGE]', '[client / Tolvaran / from their old site]', '[DATE]'],
  ),
  row(
    'content.native_review_contact',
    'Who checks the Arabic / Hebrew before it goes live?',
    'C',
    { kind: 'contact' },
    ['[NAME]', '[CHANNEL]'],
    {
      when: shipsRtlLocale,
      whenLabel: 'required because §3 ships an Arabic or Hebrew locale',
    },
  ),
  row(
    'content.testimonials',
    'Customer quotes to publish',
    'C',
    { kind: 'toggle', detailLabel: 'The quotes, exactly as written, and confirmed permission' },
    ['[QUOTE]', '[NAME]'],
    self('content.testimonials', 'required because §7 says quotes will be published'),
  ),
  row(
    'content.do_not_invent',
    'Things we must NOT make up — figures, dates, certifications, awards',
    'R',
    { kind: 'list', itemLabel: 'Item' },
    ['[ITEM]'],
  ),

  // §8 Legal
  row(
    'legal.refund_terms',
    'Refund & cancellation terms',
    'C',
    {
      kind: 'composite',
      parts: [
        { key: 'cancellation_window', label: 'How long does a customer have to cancel?', kind: 'text' },
        { key: 'exceptions', label: 'Anything that cannot be cancelled', kind: 'text', optional: true },
        {
          key: 'how_to_cancel',
          label: 'How does a customer cancel or ask for a refund?',
          kind: 'text',
        },
        { key: 'refund_timeline', label: 'How quickly does the money go back?', kind: 'text' },
        {
          key: 'cancellation_fee',
          label: 'Cancellation fee they charge (capped at 5% or ₪100, whichever is lower)',
          kind: 'text',
        },
        {
          key: 'return_logistics',
          label: 'Physical goods: who pays return shipping, and where does it go?',
          kind: 'text',
          optional: true,
        },
        {
          key: 'client_written_confirmation',
          label: 'Where did the client confirm in writing that they will honour this?',
          kind: 'text',
        },
      ],
    },
    [
      '[WITHIN X DAYS — the standard is 14]',
      '[WHAT — e.g. event tickets, custom-made items, opened products]',
      '[CHANNEL + what they need to send]',
      '[HOW MANY DAYS]',
      '[AMOUNT, or "none"]',
      '[WHO PAYS SHIPPING / WHERE IT GOES / not applicable]',
      '[WHERE — e.g. email on DATE]',
    ],
    { when: paymentsInScope, whenLabel: PAYMENTS_LABEL },
  ),
  row(
    'legal.privacy_contact',
    "Privacy contact — the client's email for data and deletion requests",
    'R',
    { kind: 'email' },
    ['[EMAIL]'],
  ),
  row(
    'legal.terms_scope',
    'Terms page — short, or full commerce terms',
    'R',
    { kind: 'choice', options: TERMS_SCOPES },
    [],
  ),
  row(
    'legal.analytics',
    'Analytics / tracking they want',
    'R',
    { kind: 'multichoice', options: ANALYTICS_OPTIONS, min: 1 },
    [],
  ),
  row(
    'legal.processors',
    "Do they already use other services that hold their customers' details?",
    'C',
    { kind: 'toggle', detailLabel: 'The services, named' },
    ['[LIST]'],
    self('legal.processors', 'required because §8 says the client already uses data processors'),
  ),
  row(
    'legal.footer_credit_optout',
    'Footer credit — stays, or opted out?',
    'R',
    { kind: 'toggle', detailLabel: 'Where the written agreement is' },
    ['[WHERE]'],
  ),
  row('legal.legal_page_approver', 'Who signs off on the legal pages in writing?', 'R', TEXT, ['[NAME]']),
  row(
    'legal.counsel_review',
    'Does this need their lawyer to review?',
    'C',
    { kind: 'toggle', detailLabel: 'Who, and by when' },
    ['[WHO]', '[DATE]'],
    {
      when: (data) => flagOn(data, 'paymentHeavy'),
      whenLabel: 'required because this build is payment-heavy',
    },
  ),

  // §9 Technical
  row(
    'technical.domain',
    'The domain',
    'R',
    {
      kind: 'composite',
      parts: [
        { key: 'domain', label: 'Domain name', kind: 'text' },
        { key: 'owner', label: 'Who owns it?', kind: 'text' },
        { key: 'registrar', label: 'Where is it registered?', kind: 'text', optional: true },
      ],
    },
    [
      '[DOMAIN, or "not bought yet"]',
      '[CLIENT / us / not bought → who buys it]',
      '[REGISTRAR — e.g. GoDaddy, Hostinger, Namecheap]',
    ],
  ),
  row(
    'technical.dns_access',
    'Who can change the DNS settings, and how fast',
    'R',
    {
      kind: 'composite',
      parts: [
        { key: 'who', label: "Who can change the domain's DNS settings?", kind: 'text' },
        { key: 'turnaround', label: 'How fast can they do it?', kind: 'text' },
      ],
    },
    ['[NAME]', '[TURNAROUND]'],
  ),
  row(
    'technical.email_sender',
    'What address should the site send email from?',
    'C',
    {
      kind: 'composite',
      parts: [
        { key: 'from_address', label: 'What address should it send from?', kind: 'email' },
        {
          key: 'mailbox_owner',
          label: 'Who can confirm that address (has the mailbox / can add DNS records)?',
          kind: 'text',
        },
      ],
    },
    ['[EMAIL]', '[NAME]'],
    { when: anyEmailSends, whenLabel: 'required because §4 says the site sends email' },
  ),
  row(
    'technical.existing_hosting',
    'Where does their current site live?',
    'C',
    {
      kind: 'composite',
      parts: [
        { key: 'host', label: 'Where does their current site live?', kind: 'text' },
        { key: 'who_can_access', label: 'Who can get into it?', kind: 'text' },
      ],
    },
    ['[HOST, or "none"]', '[NAME]'],
    {
      when: (data) => toggleOn(data, 'client.existing_presence'),
      whenLabel: 'required because §1 says an existing site exists',
    },
  ),
  row(
    'technical.deployment_environment',
    'Where does this run?',
    'C',
    { kind: 'choice', options: DEPLOYMENT_ENVIRONMENTS },
    [],
    { when: beyondAWebsite, whenLabel: BEYOND_LABEL },
  ),
  row(
    'technical.existing_analytics',
    'Analytics they already have that we should keep',
    'C',
    { kind: 'toggle', detailLabel: 'What to keep' },
    ['[WHAT TO KEEP]'],
    self('technical.existing_analytics', 'required because §9 says existing analytics must be kept'),
  ),
  row(
    'technical.payments_readiness',
    'Payments account readiness',
    'C',
    {
      kind: 'composite',
      parts: [
        { key: 'account_owner', label: 'Whose payment account will this run on?', kind: 'text' },
        {
          key: 'cnp_enabled',
          label: 'Does their card terminal allow online payments (card-not-present)?',
          kind: 'choice',
          options: YES_NO_UNKNOWN,
        },
        {
          key: 'terminal_type',
          label: 'Is the terminal an internet terminal, or the one in their shop (POS)?',
          kind: 'choice',
          options: TERMINAL_TYPES,
        },
        {
          key: 'hosted_fields',
          label: 'Has the processor granted hosted-fields permission?',
          kind: 'choice',
          options: YES_NO_UNKNOWN,
        },
        {
          key: 'icount_api_access',
          label: 'Do they have an iCount subscription with API access?',
          kind: 'choice',
          options: YES_NO_UNKNOWN,
        },
      ],
    },
    ['[EXPLAIN]'],
    { when: paymentsInScope, whenLabel: PAYMENTS_LABEL },
  ),
  row(
    'technical.payment_page_language',
    'The payment page may not be in their language — has the client been told?',
    'C',
    { kind: 'boolean' },
    [],
    {
      when: (data) => paymentsInScope(data) && !defaultLocaleIsHebrew(data),
      whenLabel:
        "required because §4 says payments are in scope and §3's default locale is not Hebrew",
    },
  ),
  row('technical.account_ownership', 'Whose name are the accounts in at launch?', 'R', TEXT, [
    '[THE CLIENT, or the exception]',
  ]),
  row(
    'technical.data_sensitivity',
    'What kind of data does this hold?',
    'O',
    { kind: 'choice', options: DATA_SENSITIVITY_LEVELS },
    [],
  ),

  // §10 Deal-breakers
  row(
    'deal_breakers.hard_nos',
    'Things that must never appear on this site',
    'R',
    { kind: 'list', itemLabel: 'Deal-breaker' },
    ['[DEAL-BREAKER, or "none"]'],
  ),
  row(
    'deal_breakers.cultural_constraints',
    'Cultural, religious or industry constraints',
    'C',
    { kind: 'toggle', detailLabel: 'The constraints, stated plainly' },
    ['[WHAT]'],
    self(
      'deal_breakers.cultural_constraints',
      'required because §10 says cultural or compliance constraints apply',
    ),
  ),
  row(
    'deal_breakers.immovable_constraints',
    'Anything fixed we cannot work around',
    'R',
    { kind: 'list', itemLabel: 'Constraint' },
    ['[CONSTRAINT, or "none"]'],
  ),
];

const SECTION_HEADS: readonly { title: string; blurb: string }[] = [
  {
    title: 'Client & business',
    blurb: 'Who the client is, what they actually do, and who can say yes.',
  },
  {
    title: 'Commercial',
    blurb:
      'How the build is priced, when the client pays, the deadline, the retainer, and the hardware line if there is one.',
  },
  {
    title: 'Audience & locales',
    blurb:
      'Languages, the one language the site opens in, how each one should sound, and who will actually use the site.',
  },
  {
    title: 'Scope',
    blurb:
      'What kind of engagement this is, what runs behind it, what devices get deployed, and the line that says what is not included. Pages, screens and features are the developer’s call at kickoff.',
  },
  {
    title: 'Design',
    blurb: 'Colours, references loved and hated, how much movement, and where the imagery comes from.',
  },
  {
    title: 'Assets manifest',
    blurb:
      'Every item carries exactly one status: attached · to-come-by-YYYY-MM-DD (owner) · build-without. There is no fourth option.',
  },
  {
    title: 'Content & copy',
    blurb: 'Who writes the words in each language, by when, and who reviews the RTL copy.',
  },
  {
    title: 'Legal',
    blurb:
      'Refund terms, privacy contact, terms scope, analytics and who approves the legal pages in writing.',
  },
  {
    title: 'Technical',
    blurb:
      'Domain, DNS, email sender, where the build runs, payments account readiness — the fields that stop a launch.',
  },
  {
    title: 'Deal-breakers',
    blurb:
      'A blank deal-breakers section is a FAIL, not an empty set. "None" must be typed by the CM.',
  },
];

function freezeDeep<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const member of Object.values(value)) freezeDeep(member);
  }
  return value;
}

/** The questionnaire: ten sections in order, each with its rows in order. */
export const BRIEF_SPEC: BriefSpec = freezeDeep(
  SECTION_HEADS.map(
    (head, index): BriefSection => ({
      id: (index + 1) as SectionId,
      number: (index + 1) as SectionId,
      title: head.title,
      blurb: head.blurb,
      fields: FIELDS.filter((field) => field.section === index + 1),
    }),
  ),
);

export const ALL_FIELDS: readonly BriefField[] = Object.freeze(
  BRIEF_SPEC.flatMap((section) => section.fields),
);

const FIELD_BY_ID: ReadonlyMap<string, BriefField> = new Map(
  ALL_FIELDS.map((field) => [field.id, field]),
);

// The table and the id list must agree; a mismatch is a programming error
// that would otherwise surface as a silently missing form row.
if (
  ALL_FIELDS.length !== BRIEF_FIELD_IDS.length ||
  ALL_FIELDS.some((field, index) => field.id !== BRIEF_FIELD_IDS[index])
) {
  throw new Error('The brief questionnaire and its id list disagree.');
}

export const SHAPE_FIELD_IDS: readonly BriefFieldId[] = Object.freeze(
  ALL_FIELDS.filter((field) => field.shapeField).map((field) => field.id),
);

export { ASSET_FIELD_IDS, BRIEF_FIELD_IDS };

/** The row of an id of this table; any other id is a programming error. */
export function getField(id: string): BriefField {
  const field = FIELD_BY_ID.get(id);
  if (!field) throw new Error(`Unknown brief field: ${id}`);
  return field;
}

/** The row for an id that came from outside the table (stored findings, older payloads). */
export function findField(id: string): BriefField | undefined {
  return FIELD_BY_ID.get(id);
}

export function getSection(id: number): BriefSection {
  const section = Number.isInteger(id) && id >= 1 && id <= SECTION_COUNT ? BRIEF_SPEC[id - 1] : undefined;
  if (!section) throw new Error(`Unknown brief section: ${id}`);
  return section;
}

/** The section for any number, or nothing; for stored findings that may carry anything. */
export function findSection(id: number): BriefSection | undefined {
  return Number.isInteger(id) && id >= 1 && id <= SECTION_COUNT ? BRIEF_SPEC[id - 1] : undefined;
}

/** Whether this brief must answer the row: R always, C when its trigger is on, O never. */
export function isFieldRequired(field: BriefField, data: BriefData): boolean {
  switch (field.req) {
    case 'R':
      return true;
    case 'O':
      return false;
    case 'C':
      return field.when ? field.when(data) === true : false;
  }
}

/** The structural hash of this table; pins its shape for drift checks, never stored on rows. */
export const SPEC_SKELETON_SHA = computeSpecSha(BRIEF_SPEC, SPEC_VERSION);
