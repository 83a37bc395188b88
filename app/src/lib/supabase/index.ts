export * from './rows';
export * from './types';
export * from './failures';
