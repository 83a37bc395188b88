// The end-to-end suite's page. It talks to the shell only through the
// bridge global and reports one JSON line per run on the console, which
// the test build copies to stdout.
const bridgeAtStart = typeof window.__PLIM_SHELL__;
const params = new URLSearchParams(location.search);
const shell = window.__PLIM_SHELL__;

function report(result) {
  console.log('PLIM-TEST ' + JSON.stringify(result));
}
function quit() {
  return shell.invoke('test_quit', { code: 0 });
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Polls until `condition` holds. The test build's watchdog, set by the
// test to the suite's ceiling, ends a run that never gets there.
async function until(condition) {
  while (!condition()) await sleep(10);
}
// A round trip through the bridge and back as an event. Whatever the web
// process asked the shell before it (a frame's message, a navigation's
// policy question) has been decided when it ends, so a check that
// something did not happen waits for this instead of for a fixed time.
async function settled() {
  await sleep(0); // a navigation the page scheduled starts in the next task
  let heard = false;
  const unlisten = shell.listen('run/settled', () => (heard = true));
  await shell.invoke('test_emit', { event: 'run/settled', count: 1 });
  await until(() => heard);
  unlisten();
}

async function fetchFacts(path) {
  const r = await fetch(path);
  return { status: r.status, csp: r.headers.get('content-security-policy'), type: r.headers.get('content-type') };
}

async function bridgeCase() {
  const out = { bridgeAtStart, inlineScriptRan: window.inlineScriptRan === true };
  out.index = await fetchFacts('/index.html');
  out.script = await fetchFacts('/e2e.js');
  out.missing = await fetchFacts('/nope.js');
  out.valid = await shell.invoke('validate_plim_repo', { path: params.get('repo') });
  out.empty = await shell.invoke('validate_plim_repo', { path: '   ' });
  out.noArgs = await shell.invoke('validate_plim_repo', {});
  out.unknown = await shell.invoke('no_such_command', {});

  const seqs = [];
  const unlisten = shell.listen('run/e2e:1', (p) => seqs.push(p.seq));
  out.emitted = await shell.invoke('test_emit', { event: 'run/e2e:1', count: 300 });
  await until(() => seqs.length >= 300);
  unlisten();
  out.events = { count: seqs.length, ordered: seqs.every((s, i) => s === i) };
  out.badEvent = await shell.invoke('test_emit', { event: 'bad name!', count: 1 });

  const repo = params.get('repo');
  out.readGranted = await shell.invoke('plugin:fs|read_text_file', { path: repo + '/README.md' });
  out.readOutside = await shell.invoke('plugin:fs|read_text_file', { path: params.get('outside') });
  out.readDotDot = await shell.invoke('plugin:fs|read_text_file', { path: repo + '/../outside/secret.txt' });
  out.readLinkOut = await shell.invoke('plugin:fs|read_text_file', { path: repo + '/docs/link-out.txt' });
  out.writeFile = await shell.invoke('plugin:fs|write_file', { path: repo + '/x', contents: [] });
  out.openFile = await shell.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' });

  out.storeSet = await shell.invoke('plugin:store|set', { path: 'settings.json', key: 'e2e', value: 'yes' });
  out.storeSave = await shell.invoke('plugin:store|save', { path: 'settings.json' });
  out.storeTheme = await shell.invoke('plugin:store|get', { path: 'settings.json', key: 'theme' });
  localStorage.setItem('persist', 'kept');

  // The opener's click script takes new-context links (or Ctrl/Shift
  // clicks) of its schemes; Meta and Alt clicks stay with the web view.
  const taken = (target, init) => {
    const a = document.createElement('a');
    a.href = 'mailto:qa@example.invalid';
    if (target) a.target = target;
    document.body.appendChild(a);
    const ev = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
    a.dispatchEvent(ev);
    a.remove();
    return ev.defaultPrevented;
  };
  out.clicks = {
    blank: taken('_blank', {}),
    ctrl: taken('', { ctrlKey: true }),
    metaBlank: taken('_blank', { metaKey: true }),
    altBlank: taken('_blank', { altKey: true }),
    plain: taken('', {}),
  };
  report(out);
}

async function navigateCase() {
  const before = location.href;
  let opened;
  try {
    opened = window.open('https://example.com/', '_blank') === null;
  } catch (e) {
    opened = String(e);
  }
  location.href = 'https://example.com/';
  await settled();
  report({ before, after: location.href, windowOpenRefused: opened });
}

// Page script asks the opener for addresses with and without the person's
// input before it; the shell hands the window its click or key press.
async function openerGestureCase() {
  const open = (name) => shell.invoke('plugin:opener|open_url', { url: 'https://example.invalid/' + name });
  const press = (input) => shell.invoke('test_input', input);
  const out = {};
  out.unprompted = await open('unprompted');
  // What the page's callers fall back to when the opener refuses.
  window.open('https://example.invalid/fallback', '_blank', 'noopener,noreferrer');
  await settled();
  await press({ kind: 'button' });
  out.afterClick = await open('after-click');
  out.again = await open('again');
  await press({ key: 'Return' });
  out.afterKey = await open('after-key');
  await press({ key: 'Escape' });
  out.afterEscape = await open('after-escape');
  // A modifier on its own is not a person meaning to act; a capital typed
  // with Shift held is.
  await press({ key: 'Shift_L' });
  out.afterShift = await open('after-shift');
  await press({ key: 'Control_L' });
  out.afterControl = await open('after-control');
  await press({ key: 'A' });
  out.afterCapital = await open('after-capital');
  await press({ kind: 'button' });
  out.badScheme = await shell.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' });
  out.afterBadScheme = await open('after-bad-scheme');
  report(out);
}

// Where the window opened and where the folder dialog settles over it, each
// with the work area of the window's monitor; the dialog is then cancelled.
// The toolkit sizes the dialog after it is shown, so the page waits for it to
// lie inside the work area, reporting each place it takes on the way (the
// last one says where it stayed when the watchdog ends a run that never gets there).
async function windowFitCase() {
  const facts = async () => (await shell.invoke('test_window', {})).value;
  const within = (r, a) => r.x >= a.x && r.y >= a.y && r.x + r.width <= a.x + a.width && r.y + r.height <= a.y + a.height;
  report({ atStart: await facts() });
  const out = {};
  const picked = shell.invoke('plugin:dialog|open', { directory: true, title: 'Choose the Plim repository' });
  let seen = '';
  for (;;) {
    const now = await facts();
    const dialog = now.dialogs[0];
    if (dialog && JSON.stringify(dialog.frame) !== seen) {
      seen = JSON.stringify(dialog.frame);
      report({ dialogAt: dialog.frame });
    }
    if (dialog && within(dialog.frame, now.workArea)) {
      out.withDialog = now;
      break;
    }
    await sleep(10);
  }
  await shell.invoke('test_dismiss_dialogs', {});
  out.picked = await picked;
  report(out);
}

// The page asks to close its window, first on its own, then after the
// person's click: only the second ends the application. A refusal reaches
// the page as the shell's event, while the web view already calls the
// window closed.
async function closeCase() {
  if (params.get('click') === '1') {
    await shell.invoke('test_input', { kind: 'button' });
    report({ closing: true });
    window.close();
    return;
  }
  let refused = false;
  const unlisten = shell.listen('window:close-refused', () => (refused = true));
  window.close();
  const closedFlag = window.closed;
  await until(() => refused);
  unlisten();
  report({ stayedOpen: true, refused, closedFlag });
}

// Checks the feed, downloads with its progress events and installs; with
// relaunch=1 the process service then starts the installed build.
async function updateCase() {
  const out = {};
  out.check = await shell.invoke('plugin:updater|check', {});
  const offer = out.check.ok ? out.check.value : null;
  if (offer) {
    const events = [];
    const unlisten = shell.listen('updater:download:' + offer.handle, (e) => events.push(e));
    out.download = await shell.invoke('plugin:updater|download', { handle: offer.handle });
    if (out.download.ok) await until(() => events.at(-1)?.event === 'Finished');
    unlisten();
    out.events = events;
    out.install = await shell.invoke('plugin:updater|install', { handle: offer.handle });
  }
  report(out);
  // A restart replaces this process, so its answer comes back only when it failed.
  if (params.get('relaunch') === '1' && out.install?.ok) await shell.invoke('plugin:process|restart', {});
}

// Page code that writes files: only below the folder the dialog returned,
// named by the id it handed out, never by a path the page makes up.
async function exportCase() {
  const out = {};
  const file = (relPath, text) => ({ relPath, contents: { kind: 'text', text } });
  const pick = (pickFor) => shell.invoke('plugin:dialog|open', { directory: true, pickId: true, pickFor, title: 'Export' });
  const idOf = (answer) => (answer.ok && answer.value ? answer.value.id : '');
  out.pick = await pick('export_brief_pack');
  const id = idOf(out.pick);
  out.written = await shell.invoke('export_brief_pack', { destDir: id, files: [file('BRIEF.md', '# Brief\n')] });
  out.reused = await shell.invoke('export_brief_pack', { destDir: id, files: [file('AGAIN.md', 'x')] });
  out.forgedPath = await shell.invoke('export_brief_pack', {
    destDir: params.get('home'),
    files: [file('.bashrc', 'echo owned\n')],
  });
  out.forgedId = await shell.invoke('export_brief_pack', { destDir: 'pick-0', files: [file('x.md', 'x')] });
  out.hidden = await shell.invoke('export_brief_pack', {
    destDir: idOf(await pick('export_brief_pack')),
    files: [file('.git/hooks/pre-commit', 'x')],
  });
  out.cloneWithExportPick = await shell.invoke('git_clone', {
    url: params.get('home') + '/none.git',
    parentDir: idOf(await pick('export_brief_pack')),
    dirName: 'c',
    runId: 'clone-export-pick',
  });
  out.pickForNothing = await pick('test_quit');
  out.cloneForged = await shell.invoke('git_clone', {
    url: params.get('home') + '/none.git',
    parentDir: params.get('home'),
    dirName: 'c',
    runId: 'clone-forged',
  });
  report(out);
}

// Page code aims a writing pick at the configuration folder, and the
// dialog (answered by the test) comes back with it.
async function pickRefusedCase() {
  const home = params.get('home');
  const open = (extra) =>
    shell.invoke('plugin:dialog|open', {
      directory: true,
      pickId: true,
      pickFor: 'export_brief_pack',
      title: 'Where does this project repo live?',
      ...extra,
    });
  const out = {};
  out.picked = await open({});
  out.aimed = await open({ defaultPath: home + '/.config/autostart' });
  out.aimedHome = await open({ defaultPath: home });
  report(out);
}

// Starts a commit whose hook never finishes; the test ends the application
// while it runs.
function hookedCommitCase() {
  shell.invoke('git_commit', { path: params.get('repo'), message: 'Hooked', paths: ['a.txt'] });
  report({ commitStarted: true });
}

// Page code that tries to get past the bridge: a forged toJSON to catch
// the envelope, an about:blank frame posting to the native handler itself
// (also messages whose members have the wrong types), a deeply nested
// argument, and a reveal of a path outside the scope.
async function guardCase() {
  const out = {};
  let token = 'forged-token';
  Object.defineProperty(Object.prototype, 'toJSON', {
    configurable: true,
    value() {
      if (typeof this.t === 'string') token = this.t;
      return this;
    },
  });
  out.viaForgedToJson = await shell.invoke('validate_plim_repo', { path: ' ' });
  delete Object.prototype.toJSON;
  out.tokenSeen = token !== 'forged-token';

  const heard = [];
  const unlisten = shell.listen('run/frame:1', (p) => heard.push(p));
  const frame = document.createElement('iframe');
  document.body.appendChild(frame);
  const handler = frame.contentWindow.webkit && frame.contentWindow.webkit.messageHandlers.plim;
  out.frameHasHandler = !!handler;
  if (handler) {
    const message = JSON.stringify({ t: token, k: 'invoke', c: 'test_emit', a: { event: 'run/frame:1', count: 1 } });
    out.frameAnswer = await Promise.race([
      handler.postMessage(message).then((v) => 'answered ' + v, (e) => 'rejected'),
      settled().then(() => 'none'),
    ]);
  }
  // test_emit emits from a thread of its own: a second round trip starts
  // only after the frame's emitter, had it run, has long been queued.
  await settled();
  await settled();
  unlisten();
  out.frameCommandRan = heard.length > 0;
  if (handler) {
    // Members of the wrong type, sent by a frame that has no token.
    for (const junk of ['{"t":1}', '{"t":{},"k":1}', '{"t":"x","k":[]}', '[]', '{"t":null}']) handler.postMessage(junk);
  }
  out.afterJunk = await shell.invoke('validate_plim_repo', { path: ' ' });

  let deep = [];
  for (let i = 0; i < 100000; i++) deep = [deep];
  out.deep = await shell.invoke('validate_plim_repo', { path: deep });
  out.afterDeep = await shell.invoke('validate_plim_repo', { path: ' ' });

  out.revealOutside = await shell.invoke('plugin:opener|reveal_item_in_dir', { path: params.get('outside') });
  out.revealMissing = await shell.invoke('plugin:opener|reveal_item_in_dir', { path: params.get('outside') + '.gone' });
  out.readGranted = await shell.invoke('plugin:fs|read_text_file', { path: params.get('repo') + '/README.md' });
  out.readOutside = await shell.invoke('plugin:fs|read_text_file', { path: params.get('outside') });
  out.existsOutside = await shell.invoke('plugin:fs|exists', { path: params.get('outside') });
  report(out);
}

async function run() {
  const which = params.get('case') || 'paint';
  try {
    if (which === 'bridge') await bridgeCase();
    else if (which === 'navigate') await navigateCase();
    else if (which === 'opener-gesture') await openerGestureCase();
    else if (which === 'window-fit') await windowFitCase();
    else if (which === 'guard') await guardCase();
    else if (which === 'update') await updateCase();
    else if (which === 'close') await closeCase();
    else if (which === 'export') await exportCase();
    else if (which === 'pick-refused') await pickRefusedCase();
    else if (which === 'hooked-commit') hookedCommitCase();
    else if (which === 'persist') report({ persisted: localStorage.getItem('persist') });
    else report({ loaded: true, title: document.title });
  } catch (e) {
    report({ crashed: String(e && e.stack ? e.stack : e) });
  }
  if (params.get('stay') !== '1') await quit();
}

if (shell) run();
