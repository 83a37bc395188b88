import { APP_VERSION } from './lib/version';

export function App() {
  return <main>Tolvaran Plim {APP_VERSION}</main>;
}
