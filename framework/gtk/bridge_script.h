#pragma once

namespace veltrano::framework::gtk {

// The script world that holds the host's message channel. Page scripts and frames run in the
// page's own world and cannot reach the channel, so every message comes through the world's
// script, which stamps it with the address of the document that sent it.
inline constexpr const char* bridge_world = "veltrano-bridge";

// Injected into the top frame's bridge world: forwards each invoke event of its document to the
// host as {address, message}.
inline constexpr const char* bridge_channel_script = R"JS((() => {
  const channel = window.webkit.messageHandlers.veltrano;
  document.addEventListener("veltrano:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    channel.postMessage(JSON.stringify({ address: document.location.href, message: event.detail }));
  });
})();)JS";

// Injected into the top frame's page world before its own scripts:
// window.__VELTRANO__.invoke(cmd, args) sends {id, cmd, args} to the host and resolves with its
// reply; the host calls window.__veltrano_receive with replies and events.
inline constexpr const char* bridge_script = R"JS((() => {
  if (window.__VELTRANO__) return;
  const pending = new Map();
  const handlers = new Map();
  let next = 1;
  Object.defineProperty(window, "__veltrano_receive", {
    value: (message) => {
      if (message.kind === "reply") {
        const waiting = pending.get(message.id);
        if (!waiting) return;
        pending.delete(message.id);
        if (message.ok) waiting.resolve(message.value);
        else waiting.reject(new Error(message.error));
      } else if (message.kind === "event") {
        const handler = handlers.get(message.handler);
        if (handler) handler({ event: message.event, id: message.id, payload: message.payload });
      }
    },
  });
  Object.defineProperty(window, "__VELTRANO__", {
    value: Object.freeze({
      invoke(cmd, args = {}) {
        return new Promise((resolve, reject) => {
          const id = next++;
          pending.set(id, { resolve, reject });
          const detail = JSON.stringify({ id, cmd, args });
          document.dispatchEvent(new CustomEvent("veltrano:invoke", { detail }));
        });
      },
      transformCallback(handler) {
        const id = next++;
        handlers.set(id, handler);
        return id;
      },
    }),
  });
})();)JS";

}  // namespace veltrano::framework::gtk
