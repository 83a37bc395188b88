// Which revision of the studio's brief standard the questionnaire encodes: two
// constants with no table behind them, so that what only stamps rows (the
// demo seed among them) does not load and hash the whole table.

/** The version of the studio's brief standard this table encodes. */
export const SPEC_VERSION = '14.0.0';

/**
 * SHA-256 of the brief standard document (docs/12-brief-standard.md) at the
 * revision this table encodes. Stamped on every brief row and payload and
 * registered in the spec registry; the gate into stage 2 checks it.
 */
export const DOCS_12_SHA256 = '72165d94361a33cd64a3267952b459477256a134bb6c6befc597739ad7a65a3a';
export const SPEC_SHA = DOCS_12_SHA256;
