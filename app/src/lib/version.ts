// The one version string, taken at build time from the front end's package
// manifest (only this field reaches the bundle).
import { version } from '../../package.json';

export const APP_VERSION: string = version;
