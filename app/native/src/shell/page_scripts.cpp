// Scripts the shell places in the main frame before any page script runs.
// They run outside the page's content-security policy.
#include "shell/shell.hpp"
#include "text.hpp"

namespace plim::shell {

namespace {

// The bridge global. Page code reaches the native side only through it:
// invoke answers a Promise of the envelope {ok, value} / {ok, error}; listen
// subscribes to events the native side delivers in order. What it uses of
// the page's world is captured now, so later page code cannot bend it.
const char* BRIDGE = R"js((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.plim;
  if (!channel || window.top !== window) return;
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var toText = String;
  // The envelope is written as text here, never built as an object the
  // page's prototypes could see (a toJSON of the page's would be handed
  // the token). Only the page's own arguments pass through JSON.stringify.
  var HEAD = '{"t":"@TOKEN@","k":';
  var listeners = new Map();

  function send(kind, command, args) {
    var text = HEAD + '"' + kind + '"';
    if (kind === 'invoke') {
      var encoded = stringify(args);
      text += ',"c":' + stringify(toText(command)) + ',"a":' + (typeof encoded === 'string' ? encoded : '{}');
    }
    return post(text + '}');
  }

  function failure(error) {
    return { ok: false, error: String(error && error.message ? error.message : error) };
  }

  function invoke(command, args) {
    var sent;
    try {
      sent = send('invoke', command, args === undefined ? {} : args);
    } catch (e) {
      return Promise.resolve(failure(e));
    }
    return Promise.resolve(sent).then(function (text) {
      return typeof text === 'string' ? parse(text) : failure('The shell gave no answer.');
    }, function (e) { return failure(e); });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    var name = String(event);
    var set = listeners.get(name);
    if (!set) { set = new Set(); listeners.set(name, set); }
    var entry = { handler: handler };
    set.add(entry);
    return function unlisten() {
      var current = listeners.get(name);
      if (current) { current.delete(entry); if (current.size === 0) listeners.delete(name); }
    };
  }

  function deliver(batch) {
    for (var i = 0; i < batch.length; i++) {
      var set = listeners.get(batch[i][0]);
      if (!set) continue;
      var entries = Array.from(set);
      for (var j = 0; j < entries.length; j++) {
        try { entries[j].handler(batch[i][1]); }
        catch (e) { setTimeout(function (err) { throw err; }, 0, e); }
      }
    }
  }

  Object.defineProperty(window, '@GLOBAL@', {
    value: Object.freeze({ invoke: invoke, listen: listen, deliver: deliver }),
    writable: false, configurable: false, enumerable: false
  });
  send('ready');
})();)js";

// Links that would open a new browsing context, or are clicked with Ctrl
// or Shift held, go to the desktop's handler when their scheme is one the
// opener serves. Meta and Alt clicks are left to the web view.
const char* OPENER = R"js((function () {
  'use strict';
  if (window.top !== window) return;
  var OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName && path[i].tagName.toLowerCase() === 'a') { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(link.href, document.baseURI); } catch (_) { return; }
    if (OPENABLE.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    var shell = window['@GLOBAL@'];
    if (shell) shell.invoke('plugin:opener|open_url', { url: url.href });
  });
})();)js";

}  // namespace

std::string bridge_script(const std::string& token) {
  return replace_all(replace_all(BRIDGE, "@TOKEN@", token), "@GLOBAL@", BRIDGE_GLOBAL);
}

std::string opener_script() { return replace_all(OPENER, "@GLOBAL@", BRIDGE_GLOBAL); }

}  // namespace plim::shell
