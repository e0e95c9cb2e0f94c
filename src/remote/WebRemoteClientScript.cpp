/*
 * Holds the browser script as one raw string literal. It opens a WebSocket to the page's host,
 * sends its calls as JSON-RPC 2.0 envelopes, and routes what comes back by method or id to a
 * channel handler, a waiting rpc callback, onMessage or onError.
 */
#include "remote/WebRemoteTexts.h"

// The client side of our envelope, served under a fixed path so every page can use it:
//   const r = lumaVISORemote(); r.onOpen = () => { r.send(".START"); r.subscribe("PlaybackStatus", v => ...); };
const char* WebClientScript() {
  // location.search is carried into the socket URL, so a password in the page's query also reaches
  // the upgrade request, where a browser script cannot set headers. The calls go straight to
  // ws.send, which throws while still connecting, so they belong in onOpen or later. One handler
  // is kept per channel: a second subscribe replaces the first.
  return R"JS(// lumaVISO web remote client
function lumaVISORemote(url) {
  if (!url) url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/" + location.search;
  const ws = new WebSocket(url);
  const handlers = {};
  let nextId = 1;
  const pending = {};
  const r = {
    socket: ws, onOpen: null, onMessage: null, onError: null,
    send(text) { ws.send(text); },
    rpc(command, done) {
      const id = nextId++;
      if (done) pending[id] = done;
      ws.send(JSON.stringify({jsonrpc: "2.0", method: "run", params: command, id: id}));
    },
    subscribe(channel, onValue) {
      handlers[channel] = onValue;
      ws.send(JSON.stringify({jsonrpc: "2.0", method: "sgc@subscribe", params: {channel: channel}}));
    },
    unsubscribe(channel) {
      delete handlers[channel];
      ws.send(JSON.stringify({jsonrpc: "2.0", method: "sgc@unsubscribe", params: {channel: channel}}));
    },
    publish(channel, message) {
      ws.send(JSON.stringify({jsonrpc: "2.0", method: "sgc@publish", params: {channel: channel, message: message}}));
    },
    broadcast(message) {
      ws.send(JSON.stringify({jsonrpc: "2.0", method: "sgc@broadcast", params: {message: message}}));
    },
  };
  ws.onopen = () => { if (r.onOpen) r.onOpen(); };
  ws.onmessage = (e) => {
    let m;
    try { m = JSON.parse(e.data); } catch (x) { if (r.onMessage) r.onMessage(e.data); return; }
    if (m.method === "sgc@publish" && m.params && handlers[m.params.channel]) handlers[m.params.channel](m.params.message);
    else if (m.method === "sgc@broadcast" && m.params) { if (r.onMessage) r.onMessage(m.params.message); }
    else if (m.id !== undefined && pending[m.id]) { pending[m.id](m.result, m.error); delete pending[m.id]; }
    else if (m.error && r.onError) r.onError(m.error);
  };
  return r;
}
)JS";
}
