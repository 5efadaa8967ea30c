// Figures the browser benchmarks take: the median of their runs and the time a keystroke
// takes to reach the screen.

/** The middle value once sorted (the upper of the two middles for an even count). */
export function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

/**
 * Sets the text of the input `selector` finds as a keystroke would and answers the time from
 * its input event to the next frame painted.
 */
export function keystrokeToPaint(page, selector, text) {
  return page.evaluate(
    ({ selector, text }) =>
      new Promise((resolve) => {
        const input = document.querySelector(selector);
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        const t0 = performance.now();
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
      }),
    { selector, text },
  );
}
