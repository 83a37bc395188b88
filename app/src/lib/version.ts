export const APP_VERSION = '0.8.0';
