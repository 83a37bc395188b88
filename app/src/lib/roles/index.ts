export * from './policy';
export * from './labels';
export * from './confinement';
export * from './ownerOnly';
