import type { BriefFieldId } from './ids';

// The explanatory prose of every brief row, kept in one place so the studio can
// review its voice without reading the table's structure. `filledMeans` ends
// the rule-1 lint message and is what the Client Manager is told to go and ask,
// so each one says plainly what a complete answer looks like. Rewording here
// never moves the questionnaire's structural hash.

export interface FieldProse {
  /** One coaching line under the label. */
  readonly hint?: string;
  /** Why the developer needs the answer. */
  readonly why: string;
  /** What a complete answer is, in one sentence. */
  readonly filledMeans: string;
  /** Where the row's lesson came from; never shown on screen. */
  readonly provenance?: string;
}

const ASSET_FILLED =
  'Exactly one status: attached · to-come with a date and an owner · build-without with CM initials.';

export const FIELD_PROSE: Readonly<Record<BriefFieldId, FieldProse>> = {
  // §1 Client & business
  'client.entity_name': {
    hint: 'Copy the legal name from an invoice or the company register, not from memory.',
    why: 'The legal name goes on the agreement, the invoices and the legal pages; the trading name goes on the site.',
    filledMeans: 'Both names written out; "same" is fine when they match.',
  },
  'client.what_the_business_does': {
    hint: 'Write it the way the owner would explain it to a new employee.',
    why: 'Every headline, menu and page order comes from knowing what the business sells and to whom.',
    filledMeans: 'A real paragraph: what they sell, to whom, and why people choose them.',
  },
  'client.primary_contact': {
    why: 'The developer needs one person to ask, on a channel they actually answer.',
    filledMeans: 'A name and a channel that reaches them; role and hours when known.',
  },
  'client.approver': {
    hint: 'If the contact cannot approve alone, name who can.',
    why: 'Work stalls when the person giving feedback is not the person who can say yes.',
    filledMeans: 'The name and role of whoever signs off, or "same as above".',
  },
  'client.existing_presence': {
    why: 'Existing links decide redirects, what we migrate and which words the client already uses.',
    filledMeans: 'No, or every existing link with what happens to it at launch.',
  },
  'client.competitors_admired': {
    why: 'Who they measure themselves against tells the developer what "better" means to them.',
    filledMeans: 'Links to the businesses they admire or compete with.',
  },

  // §2 Commercial
  'commercial.build_tier': {
    why: 'The tier sets the price, the scope conversation and what the developer plans for.',
    filledMeans: 'One of the three tiers chosen.',
  },
  'commercial.payment_timing': {
    hint: 'Thirds is the house default; only change it if the client asked.',
    why: 'The ledger raises invoices from this plan, so it has to be the one the client agreed to.',
    filledMeans: 'One payment plan chosen.',
  },
  'commercial.payment_note': {
    why: 'A plan outside the standard options has to be written down before anyone can invoice against it.',
    filledMeans: 'The plan in plain words: how much, and when each payment falls.',
  },
  'commercial.deadline_type': {
    why: 'A fixed date and a target date are planned differently; a moved deadline changes the build.',
    filledMeans: 'Fixed, target or no deadline, chosen.',
  },
  'commercial.deadline_date': {
    why: 'The plan, the TBD register and every asset date are measured against this day.',
    filledMeans: 'The deadline as a date.',
  },
  'commercial.retainer': {
    why: 'A retainer changes how we hand over and who keeps the site running after launch.',
    filledMeans: 'No, or Yes with what the monthly fee covers.',
  },
  'commercial.hardware_line': {
    hint: 'One total; the device list itself lives in §4.',
    why: 'Hardware is paid for up front and ordered before the build starts, so the figure has to be agreed.',
    filledMeans: 'The per-unit price times the quantity, and the total.',
  },
  'commercial.budget_ceiling': {
    why: 'Knowing the ceiling stops us proposing add-ons the client can never say yes to.',
    filledMeans: 'An amount or a range, if the client gave one.',
  },

  // §3 Audience & locales
  'audience.languages': {
    why: 'Every language is a set of pages, a writer and a review; adding one later changes the shape of the build.',
    filledMeans: 'Every language the site ships in, one per line.',
  },
  'audience.default_locale': {
    hint: 'Ask which language a visitor sees on the bare domain.',
    why: 'The site has to open in exactly one language; the rest are a switch away.',
    filledMeans: 'One language named. "Bilingual" is not an answer.',
  },
  'audience.register_per_language': {
    why: 'The same brand sounds different in each language; the writer needs the dialect and tone per language.',
    filledMeans: 'A row per language with its dialect and tone.',
  },
  'audience.glossary_source': {
    why: 'An existing site has words customers already know; rewriting them loses search and trust.',
    filledMeans: 'Each term they use, what it means, and the version we must never write.',
  },
  'audience.visitor_and_device': {
    why: 'Who visits and on what device decides the layout we design first.',
    filledMeans: 'One line on who the visitors are, and whether they are on phones or computers.',
  },

  // §4 Scope
  'scope.engagement_kind': {
    hint: 'Tick everything the build includes; "Website" alone means a website and nothing behind it.',
    why: 'Anything beyond a website brings systems, deployment and data questions that must be answered now.',
    filledMeans: 'At least one kind of engagement ticked.',
  },
  'scope.systems_scope': {
    why: 'The developer plans the systems behind the site from this, not from the page list.',
    filledMeans: 'A paragraph on what runs behind the site and who uses it.',
  },
  'scope.payments': {
    why: 'Taking money brings payment accounts, refund terms and legal pages into the build.',
    filledMeans: 'No, or Yes with what people are buying.',
  },
  'scope.booking': {
    why: 'Bookings need a calendar, confirmations and someone who owns them.',
    filledMeans: 'No, or Yes with how each booking is confirmed.',
  },
  'scope.admin': {
    why: 'Anyone who logs in needs accounts, permissions and a screen built for what they manage.',
    filledMeans: 'No, or Yes with how many people and what they manage.',
  },
  'scope.enquiries': {
    why: 'A message form means email delivery, spam protection and someone answering.',
    filledMeans: 'Yes or No.',
  },
  'scope.transactional_emails': {
    why: 'Every automatic email needs a sender address, wording in each language and a test.',
    filledMeans: 'Every kind of automatic email the build sends, ticked.',
  },
  'scope.third_party_integrations': {
    why: 'Each connection to an existing system needs access, credentials and time in the plan.',
    filledMeans: 'No, or Yes with every system named.',
  },
  'scope.integrations': {
    why: 'Named tools let the developer check their APIs before kickoff rather than during the build.',
    filledMeans: 'The tools, APIs or devices to connect, one per line.',
  },
  'scope.hardware': {
    hint: 'Device and quantity are enough to start; the rest can go to the TBD register.',
    why: 'Devices have to be ordered, placed, powered and networked before the build can be tested on them.',
    filledMeans: 'A row per device with how many are needed.',
  },
  'scope.hardware_paid_upfront': {
    why: 'We order hardware only once it is paid for; the client has to know that before signing.',
    filledMeans: 'Acknowledged. “We’ll sort it later” is a to-do, not an answer.',
  },
  'scope.out_of_scope': {
    why: 'What we said no to is what the client will ask for later; writing it down protects both sides.',
    filledMeans: 'Everything we agreed we are not doing, one per line.',
  },
  'scope.not_covered': {
    hint: 'Typing "Nothing further" is a complete answer; leaving it blank is not.',
    why: 'The questionnaire cannot ask everything; this is where the client’s own concerns get written down.',
    filledMeans: 'Whatever else matters, in the CM’s own words, or the typed words “Nothing further”.',
  },

  // §5 Design
  'design.palette_choice': {
    why: 'Either we match their colours exactly or we have room to propose; the designer needs to know which.',
    filledMeans: 'They have their own, or we choose.',
  },
  'design.palette': {
    hint: 'Paste the hex codes from their brand guide; eyeballing a logo is not enough.',
    why: 'Brand colours have to match exactly across the site, the emails and the social images.',
    filledMeans: 'Every brand colour as a hex code.',
  },
  'design.brand_guidelines': {
    why: 'Guidelines settle type, spacing and logo use before the first design round, not after it.',
    filledMeans: 'No, or Yes with where they are attached.',
  },
  'design.client_designer': {
    why: 'Another designer in the loop changes who decides on design and what we receive from them.',
    filledMeans: 'No, or Yes with their name and what they are providing.',
  },
  'design.references_loved': {
    hint: 'Ask for the reason each time; a link without a reason tells us nothing.',
    why: 'Two liked sites and the reasons behind them say more about taste than any adjective.',
    filledMeans: '2+ links, each with a reason.',
  },
  'design.references_hated': {
    why: 'What they dislike rules out directions before we spend a design round on them.',
    filledMeans: 'Links or descriptions, each with a reason.',
  },
  'design.motion_level': {
    why: 'Movement costs build time and performance; the level is agreed now, not discovered in review.',
    filledMeans: 'One motion level chosen.',
  },
  'design.imagery_plan': {
    why: 'Where the images come from decides the schedule, the budget and the look of every page.',
    filledMeans: 'At least one source of imagery ticked.',
  },

  // §6 Assets manifest
  'assets.logo': {
    why: 'The original logo file is needed for every size; a screenshot cannot be scaled.',
    filledMeans: ASSET_FILLED,
  },
  'assets.favicon': {
    why: 'The browser tab and the home-screen icon need a clean square source.',
    filledMeans: ASSET_FILLED,
  },
  'assets.photography': {
    why: 'Photos need the files at full size and the right to use them on the web.',
    filledMeans: ASSET_FILLED,
  },
  'assets.brand_fonts': {
    why: 'A brand font can only go on the web with a licence that covers it.',
    filledMeans: ASSET_FILLED,
  },
  'assets.rtl_face': {
    why: 'Arabic and Hebrew pages need a face that carries the script and sits well beside the brand font.',
    filledMeans: ASSET_FILLED,
  },
  'assets.hero_video': {
    why: 'A cinematic opening needs the original footage; a compressed copy falls apart on large screens.',
    filledMeans: ASSET_FILLED,
  },
  'assets.social_profiles': {
    why: 'The footer, the share images and the contact page link to these profiles.',
    filledMeans: ASSET_FILLED,
  },
  'assets.whatsapp_number': {
    why: 'A WhatsApp link only works with the full international number.',
    filledMeans: ASSET_FILLED,
  },
  'assets.wallet_pass_art': {
    why: 'Tickets and wallet passes need their own artwork in the sizes the wallets demand.',
    filledMeans: ASSET_FILLED,
  },
  'assets.store_assets': {
    why: 'An app store listing is refused without its icons and splash images.',
    filledMeans: ASSET_FILLED,
  },

  // §7 Content & copy
  'content.who_writes_per_language': {
    hint: 'One row per language in §3; the dates feed the plan.',
    why: 'Words are the most common reason a launch slips; every language needs a writer and a date.',
    filledMeans: 'A row per language with who writes it and by when.',
  },
  'content.native_review_contact': {
    why: 'Right-to-left copy has to be read by a native speaker before it goes live.',
    filledMeans: 'A name and a channel for the person who checks the copy.',
  },
  'content.testimonials': {
    why: 'Published quotes must be word for word and used with the customer’s permission.',
    filledMeans: 'No, or Yes with the quotes as written and the permission confirmed.',
  },
  'content.do_not_invent': {
    hint: 'Think figures, years, awards, certifications and client names.',
    why: 'Anything the writer is tempted to make up must come from the client or stay off the site.',
    filledMeans: 'Every fact we must not invent, one per line.',
  },

  // §8 Legal
  'legal.refund_terms': {
    why: 'A site that takes payments must state its cancellation and refund terms, and the client must honour them.',
    filledMeans: 'Every required part answered, with where the client confirmed the terms in writing.',
  },
  'legal.privacy_contact': {
    why: 'The privacy page must name an address that answers data and deletion requests.',
    filledMeans: 'An email address the client reads.',
  },
  'legal.terms_scope': {
    why: 'A brochure site and a shop need very different terms pages.',
    filledMeans: 'Short or full commerce terms, chosen.',
  },
  'legal.analytics': {
    why: 'Anything but cookieless analytics brings a consent banner and legal text with it.',
    filledMeans: 'At least one analytics choice ticked.',
  },
  'legal.processors': {
    why: 'Services that hold their customers’ details have to be named in the privacy page.',
    filledMeans: 'No, or Yes with every service named.',
  },
  'legal.footer_credit_optout': {
    why: 'The studio credit stays in the footer unless an opt-out was agreed in writing.',
    filledMeans: 'No, or Yes with where the written agreement is.',
  },
  'legal.legal_page_approver': {
    why: 'Legal pages go live only once a named person on the client’s side has approved them in writing.',
    filledMeans: 'The name of the person who approves the legal pages.',
  },
  'legal.counsel_review': {
    why: 'A payment-heavy build usually needs the client’s lawyer, and that review takes time in the plan.',
    filledMeans: 'No, or Yes with who reviews and by when.',
  },

  // §9 Technical
  'technical.domain': {
    why: 'Launch day depends on the domain: who owns it, and whether it is bought at all.',
    filledMeans: 'The domain and who owns it; the registrar when known.',
  },
  'technical.dns_access': {
    hint: 'A name and a realistic turnaround, not "the IT guy".',
    why: 'Launch waits on a DNS change; we need to know who makes it and how quickly.',
    filledMeans: 'Who can change the DNS and how fast they can do it.',
  },
  'technical.email_sender': {
    why: 'Email from the site only arrives when the sending address is verified in DNS.',
    filledMeans: 'The sending address and who can confirm it.',
  },
  'technical.existing_hosting': {
    why: 'The old site has to be reached to migrate content and switched off cleanly at launch.',
    filledMeans: 'Where the current site lives and who can get into it.',
  },
  'technical.deployment_environment': {
    why: 'Cloud systems and on-site devices are built, tested and supported differently.',
    filledMeans: 'Cloud, on-site or both, chosen.',
  },
  'technical.existing_analytics': {
    why: 'Historic analytics are lost if the new site drops the old tracking.',
    filledMeans: 'No, or Yes with what to keep.',
  },
  'technical.payments_readiness': {
    hint: '"Don\'t know" is an allowed answer on each question; it tells us what to chase.',
    why: 'Online payments stall for weeks when the account or the terminal cannot take card-not-present payments.',
    filledMeans: 'Every part answered; "Don\'t know" is an allowed answer.',
  },
  'technical.payment_page_language': {
    why: 'Processors often show their payment page in their own language; the client must not learn that at launch.',
    filledMeans: 'Confirmed in writing by the client. "Not yet" is a to-do, not an answer.',
  },
  'technical.account_ownership': {
    why: 'Accounts in the studio’s name leave the client locked out of their own site.',
    filledMeans: 'Whose name the accounts are in at launch: the client, or the exception and why.',
  },
  'technical.data_sensitivity': {
    why: 'Sensitive data raises the bar on hosting, access and backups.',
    filledMeans: 'One kind of data chosen, if known.',
  },

  // §10 Deal-breakers
  'deal_breakers.hard_nos': {
    hint: 'Ask directly; if there truly is nothing, type "none".',
    why: 'One thing the client hates on the site can sink the whole launch.',
    filledMeans: 'A list, or the typed word "none".',
  },
  'deal_breakers.cultural_constraints': {
    why: 'Religious, cultural or industry rules limit images, words and opening days.',
    filledMeans: 'No, or Yes with the constraints stated plainly.',
  },
  'deal_breakers.immovable_constraints': {
    why: 'Something we cannot work around is better known at kickoff than at launch.',
    filledMeans: 'Each fixed constraint, or the typed word "none".',
  },
};
