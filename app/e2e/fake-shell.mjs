// A stand-in for the desktop shell's global in a browser test's page: it
// keeps a settings file in memory, records every call in
// `window.__fakeShell.calls`, sends events through `window.__fakeShell.emit`,
// and lets the test answer any command. The page sees the same global the
// native shell installs, so it runs its desktop paths.

/* global window */
function install(answer, stored) {
  const calls = [];
  const handlers = new Map();
  const emit = (event, payload) => handlers.get(event)?.forEach((handler) => handler(payload));
  const storeAnswer = ({ command, args }) => {
    const key = String(args.key);
    switch (command) {
      case 'plugin:store|get':
        return { ok: true, value: { exists: key in stored, value: key in stored ? stored[key] : null } };
      case 'plugin:store|set':
        stored[key] = args.value;
        return { ok: true, value: null };
      case 'plugin:store|delete': {
        const had = key in stored;
        delete stored[key];
        return { ok: true, value: had };
      }
      case 'plugin:store|load':
        return { ok: true, value: String(args.path) };
      default:
        return { ok: true, value: null };
    }
  };
  const shell = {
    async invoke(command, args = {}) {
      const call = { command, args };
      calls.push(call);
      return (await answer?.(call, { emit, calls })) ?? storeAnswer(call);
    },
    listen(event, handler) {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__PLIM_SHELL__ = shell;
  window.__fakeShell = { calls, stored, emit, commands: () => calls.map((call) => call.command) };
}

/**
 * Installs the fake shell before the page's own scripts run. `answer(call,
 * { emit, calls })` runs in the page: return an envelope ({ ok, value } or
 * { ok: false, error }) to answer, or undefined for the default. It must not
 * close over anything of the test; pass facts through `stored`.
 */
export async function installFakeShell(page, answer = null, stored = {}) {
  // Handed over as source and injected by the driver, so the page's policy (no eval) does not apply.
  const content = `(${install.toString()})(${answer ? answer.toString() : 'null'}, ${JSON.stringify(stored)});`;
  await page.addInitScript({ content });
}

/** The commands the page has sent so far, oldest first, with their arguments. */
export function shellCalls(page) {
  return page.evaluate(() => window.__fakeShell.calls.map((call) => ({ command: call.command, args: call.args })));
}
