/**
 * The front end's copy of the backend's gate (`advance_stage`): the shape of
 * the pipeline, the refusal vocabulary, the local prediction of a move and the
 * reader of a refusal. Pure constants and functions only — the interface
 * predicts, the backend decides.
 */
export * from './pipeline';
export * from './codes';
export * from './evidence';
export * from './predict';
export * from './parse';
