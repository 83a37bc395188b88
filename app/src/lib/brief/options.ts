import type { Choice, Column } from './types';

// Option sets of the questionnaire. Values are what payloads and backend
// columns store and never change; labels and order are presentation only.

export const BUILD_TIERS: readonly Choice[] = [
  { value: 'frontend_only', label: 'Website base' },
  { value: 'base_plus_services', label: 'Website + the systems behind it' },
  { value: 'premium_custom', label: 'Systems / custom build — quoted per project' },
];

export const PAYMENT_TIMINGS: readonly Choice[] = [
  {
    value: 'thirds',
    label:
      'Three payments — a third on signing, a third on approving the design, a third on launch (the house default)',
  },
  { value: 'all_up_front', label: 'All up front, before we start' },
  { value: 'half_and_half', label: 'Half up front, half when it goes live' },
  { value: 'on_completion', label: 'All of it when it goes live' },
  { value: 'custom', label: 'Something else' },
];

export const DEADLINE_TYPES: readonly Choice[] = [
  { value: 'fixed', label: 'Yes — a date that cannot move (an event, a season, a fair)' },
  { value: 'target', label: 'Yes — a date we are aiming for' },
  { value: 'none', label: 'No deadline' },
];

export const MOTION_LEVELS: readonly Choice[] = [
  { value: 'still', label: 'Still — clean, no animation to speak of' },
  { value: 'restrained', label: 'Restrained — gentle reveals as you scroll (the house default)' },
  { value: 'cinematic_hero', label: 'Cinematic hero — a big moving opening scene' },
];

export const IMAGERY_PLANS: readonly Choice[] = [
  { value: 'client_photos', label: 'The client has good photos' },
  { value: 'shoot', label: 'A photo shoot is planned' },
  { value: 'procedural_svg_first', label: 'No photos — illustration / typography / graphic' },
  { value: 'stock', label: 'Stock photography' },
];

/** The imagery plans that put photographs in the build. */
export const PHOTO_IMAGERY_PLANS: readonly string[] = ['client_photos', 'shoot', 'stock'];

export const PALETTE_CHOICES: readonly Choice[] = [
  { value: 'they_have', label: 'They have their own' },
  { value: 'propose', label: 'We choose' },
];

export const TERMS_SCOPES: readonly Choice[] = [
  { value: 'brochure_short_form', label: 'Short "use of this site" version' },
  { value: 'full_commerce', label: 'Full commerce terms' },
];

export const ANALYTICS_OPTIONS: readonly Choice[] = [
  { value: 'plausible', label: 'Plausible only (cookieless, no consent banner)' },
  { value: 'meta_pixel', label: 'Meta pixel (consent-gated)' },
  { value: 'google_analytics', label: 'Google Analytics (consent-gated)' },
  { value: 'other', label: 'Other' },
];

export const BOOKING_MODES: readonly Choice[] = [
  { value: 'automatic', label: 'Confirmed automatically' },
  { value: 'human', label: 'A human confirms each one' },
];

export const TRANSACTIONAL_EMAILS: readonly Choice[] = [
  { value: 'order_confirmation', label: 'Order or payment confirmation' },
  { value: 'booking_confirmation', label: 'Booking confirmation or reminder' },
  { value: 'message_receipt', label: 'A receipt for a message they sent' },
  { value: 'shipping_notice', label: 'Shipping or delivery notice' },
  { value: 'other', label: 'Something else' },
];

export const DEVICE_SPLITS: readonly Choice[] = [
  { value: 'phone', label: 'Mostly phone' },
  { value: 'desktop', label: 'Mostly computer' },
  { value: 'mix', label: 'A real mix' },
];

export const ENGAGEMENT_KINDS: readonly Choice[] = [
  { value: 'website', label: 'Website' },
  { value: 'web_app', label: 'Web app' },
  { value: 'mobile_app', label: 'Mobile app' },
  { value: 'dashboard', label: 'Dashboard / management system' },
  { value: 'automation', label: 'Automation & workflows' },
  { value: 'ai_assistant', label: 'AI assistant' },
  { value: 'ordering_payments', label: 'Ordering & payments' },
  { value: 'hardware', label: 'Hardware deployment' },
  { value: 'other', label: 'Other' },
];

/** The one engagement kind that is not "beyond a website". */
export const ENGAGEMENT_WEBSITE = 'website';

export const DEPLOYMENT_ENVIRONMENTS: readonly Choice[] = [
  { value: 'cloud', label: 'Cloud only' },
  { value: 'on_site', label: 'On-site devices' },
  { value: 'both', label: 'Both' },
];

export const DATA_SENSITIVITY_LEVELS: readonly Choice[] = [
  { value: 'ordinary', label: 'Ordinary business data — orders, bookings, opening hours' },
  {
    value: 'personal_records',
    label: 'Personal records the business is trusted with — health, membership, staff files',
  },
  { value: 'financial', label: 'Financial records — invoices, payouts, balances' },
  { value: 'regulated', label: 'Something regulated or legally sensitive' },
];

export const YES_NO_UNKNOWN: readonly Choice[] = [
  { value: 'yes', label: 'Yes' },
  { value: 'no', label: 'No' },
  { value: 'unknown', label: "Don't know" },
];

export const TERMINAL_TYPES: readonly Choice[] = [
  { value: 'internet', label: 'Internet terminal' },
  { value: 'pos', label: 'POS terminal' },
  { value: 'unknown', label: "Don't know" },
];

/**
 * Columns of the hardware table. Only device and quantity are required: a
 * client who has not chosen the device yet cannot answer the rest, and those
 * gaps go to the TBD register instead.
 */
export const HARDWARE_COLUMNS: readonly Column[] = [
  { key: 'device', label: 'Device' },
  { key: 'quantity', label: 'How many' },
  { key: 'placement', label: 'Where it sits', required: false },
  { key: 'supplied_by', label: 'Supplied by', required: false },
  { key: 'network_power', label: 'Network & power', required: false },
  { key: 'payment_terminal', label: 'Payment terminal?', required: false },
];

/** The one answer that says there is nothing left to say. */
export const NOTHING_FURTHER = 'Nothing further';

export const NOTHING_FURTHER_PATTERN = /^nothing\s+further\.?$/i;
