/*
 * Builds the two scripts the pages receive. The main-frame script wraps the Qt WebChannel client
 * and the host API in one function and splices the token and origin in as escaped JavaScript
 * string literals. Inside it, each call gets a numeric id and is kept pending until an answered
 * signal arrives that carries this document's random id. Events come through eventSent and reach
 * the handlers that listen registered through shell:listen. The frame script has no placeholders
 * and is returned unchanged.
 */
#include "commands/bootstrapscript.h"

#include <QFile>

namespace ilvo {

namespace {

// window.__ilvoHost, built on the Qt WebChannel client. Everything but that
// one frozen object stays inside the closure, so the page cannot reach the
// channel, the token or the pending calls.
constexpr char hostApi[] = R"JS(
  if (window.top !== window || location.origin !== ORIGIN) return;
  var documentId = Array.prototype.map.call(crypto.getRandomValues(new Uint8Array(16)),
      function (b) { return (b + 256).toString(16).slice(1); }).join('');
  var nextCallId = 1;
  var pending = new Map();
  var handlers = new Map();
  var endpoint = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var host = channel.objects.ilvoHost;
      host.answered.connect(function (doc, id, ok, json) {
        if (doc !== documentId) return;
        var call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        var value = JSON.parse(json);
        if (ok) call.resolve(value); else call.reject(value);
      });
      host.eventSent.connect(function (name, payloadJson) {
        var listeners = handlers.get(name);
        if (!listeners || listeners.size === 0) return;
        var payload = JSON.parse(payloadJson);
        Array.from(listeners).forEach(function (listener) {
          if (!listeners.has(listener)) return;
          try { listener.handler({ event: name, payload: payload }); }
          catch (error) { setTimeout(function () { throw error; }); }
        });
      });
      resolve(host);
    });
  });

  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return Promise.reject('command name must be a string');
    var given = args === undefined || args === null ? {} : args;
    return endpoint.then(function (host) {
      return new Promise(function (resolve, reject) {
        var id = nextCallId;
        // The host takes the id as a 32-bit number; a page relaying every
        // frame would pass that after about a year, so it wraps.
        nextCallId = nextCallId >= 0x7fffffff ? 1 : nextCallId + 1;
        pending.set(id, { resolve: resolve, reject: reject });
        host.call(TOKEN, documentId, id, cmd, given);
      });
    });
  }

  function listen(event, handler) {
    if (typeof event !== 'string') return Promise.reject('event name must be a string');
    if (typeof handler !== 'function') return Promise.reject('handler must be a function');
    var listener = { handler: handler };
    var listeners = handlers.get(event);
    if (!listeners) { listeners = new Set(); handlers.set(event, listeners); }
    return invoke('shell:listen', { event: event }).then(function (id) {
      listeners.add(listener);
      var removed = false;
      return function unlisten() {
        if (removed) return Promise.resolve();
        removed = true;
        listeners.delete(listener);
        return invoke('shell:unlisten', { id: id }).then(function () { return undefined; });
      };
    });
  }

  Object.defineProperty(window, '__ilvoHost', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false, enumerable: false, configurable: false
  });

  // Qt WebEngine does not honour app-region, so elements marked as drag
  // regions start the system move once the pointer moves a few pixels with the
  // primary button down. Not at the press: the window manager then takes the
  // pointer, and the second press of a double click (a title bar's maximise)
  // never reaches the page.
  var dragFrom = null;
  document.addEventListener('mousedown', function (e) {
    dragFrom = null;
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.closest('[data-drag-region]')) return;
    if (e.target.closest('button, a, input, select, textarea, [contenteditable], [data-no-drag]')) return;
    e.preventDefault(); // no text selection while the pointer finds its way
    dragFrom = { x: e.screenX, y: e.screenY };
  }, true);
  document.addEventListener('mousemove', function (e) {
    if (!dragFrom) return;
    if ((e.buttons & 1) === 0) { dragFrom = null; return; }
    if (Math.abs(e.screenX - dragFrom.x) < 3 && Math.abs(e.screenY - dragFrom.y) < 3) return;
    dragFrom = null;
    invoke('shell:start_dragging').catch(function () {});
  }, true);
  document.addEventListener('mouseup', function () { dragFrom = null; }, true);

  // A link that asks for a new browsing window opens in the system's handler.
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || !(e.target instanceof Element)) return;
    var link = e.target.closest('a');
    if (!link || link.target !== '_blank' || !link.href) return;
    var scheme;
    try { scheme = new URL(link.href).protocol; } catch (error) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(scheme) < 0) return;
    e.preventDefault();
    invoke('shell:open', { url: link.href }).catch(function () {});
  });
)JS";

// decide skips a click that has a modifier key, that is not the primary button, or whose link is a
// download. Links to the frame's own origin are also left alone; a sandboxed frame reports
// self.origin as 'null', so location.origin is used there. The capture listener adds a one-shot
// bubble listener on window for each click. If the page stops the click before it arrives, that
// listener fires on the next click instead, sees ev !== e, and only removes itself.
constexpr char frameLinks[] = R"JS((function () {
  'use strict';
  if (window === window.top) return;
  function decide(e) {
    if (e.defaultPrevented || e.button !== 0 || e.ctrlKey || e.shiftKey || e.altKey || e.metaKey) return;
    var path = e.composedPath();
    var link = null;
    for (var i = 0; i < path.length && !link; i++) {
      if (path[i] instanceof HTMLAnchorElement || path[i] instanceof HTMLAreaElement) link = path[i];
    }
    if (!link || !link.href || link.hasAttribute('download')) return;
    // A named target belongs to the page's own frames; a new window already
    // reaches the browser, and the top window's guard sends its own there.
    var target = link.getAttribute('target');
    if (target === null) {
      var base = document.querySelector('base[target]');
      target = base ? base.getAttribute('target') : '';
    }
    if (target !== '' && target.toLowerCase() !== '_self') return;
    var to;
    try { to = new URL(link.href); } catch (error) { return; }
    var here = self.origin !== 'null' ? self.origin : location.origin;
    if ((to.protocol !== 'http:' && to.protocol !== 'https:') || to.origin === here) return;
    e.preventDefault();
    window.open(to.href, '_blank', 'noopener');
  }
  // Decided last, after every handler of the page, the window's own included:
  // a link the page handles itself (prevented) is left to it. A listener
  // added while the click is on its way down runs after those already there.
  window.addEventListener('click', function (e) {
    window.addEventListener('click', function last(ev) {
      window.removeEventListener('click', last);
      if (ev === e) decide(ev);
    });
  }, true);
})();
)JS";

QString jsStringLiteral(const QString &text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\'' || c == u'\\')
            out += u'\\';
        if (c.unicode() < 0x20 || c == u'<' || c == u'\x2028' || c == u'\x2029')
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'\'';
}

} // namespace

QString bootstrapScript(const QString &token, const QString &origin)
{
    // The client is read from the resource path where Qt WebChannel bundles its JavaScript. If the
    // open fails, the client text is empty.
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString channelClient
        = client.open(QIODevice::ReadOnly) ? QString::fromUtf8(client.readAll()) : QString();
    QString api = QString::fromUtf8(hostApi);
    // TOKEN and ORIGIN stand as bare identifiers in hostApi and become quoted literals here;
    // replace changes every occurrence.
    api.replace(QStringLiteral("TOKEN"), jsStringLiteral(token));
    api.replace(QStringLiteral("ORIGIN"), jsStringLiteral(origin));
    // The channel client sits inside the same closure; its QWebChannel name
    // never reaches the page's global scope.
    return QStringLiteral("(function () {\n'use strict';\nvar module;\n") + channelClient + u'\n'
        + api + QStringLiteral("\n})();\n");
}

// Unlike the bootstrap script, this one needs no token or origin; it wraps itself in its own
// function.
QString frameLinkScript()
{
    return QString::fromUtf8(frameLinks);
}

} // namespace ilvo
