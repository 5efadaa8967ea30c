#pragma once

namespace veltrano::framework::gtk {

// Injected into every page before its own scripts: window.__VELTRANO__.invoke(cmd, args)
// posts {id, cmd, args} to the host and resolves with its reply; the host calls
// window.__veltrano_receive with replies and events.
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
          window.webkit.messageHandlers.veltrano.postMessage(JSON.stringify({ id, cmd, args }));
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
