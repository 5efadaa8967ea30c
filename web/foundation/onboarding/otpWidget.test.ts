import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../backend/backendClient', () => ({ backendClient: { url: 'http://backend.test' } }));

import {
  createOtpWidget,
  otpFailureMessage,
  OTP_SCRIPT_ELEMENT_ID,
  type WidgetGlobals,
} from './otpWidget';

/** A page whose script elements load or fail by address, running `onLoad` for those that load. */
function fakePage(outcomes: Record<string, 'load' | 'error'>, onLoad: () => void = () => {}) {
  const added: string[] = [];
  const doc = document.implementation.createHTMLDocument('widget');
  const append = doc.head.appendChild.bind(doc.head);
  vi.spyOn(doc.head, 'appendChild').mockImplementation((node) => {
    const script = node as HTMLScriptElement;
    added.push(script.src);
    queueMicrotask(() => {
      if (outcomes[script.src] === 'load') {
        onLoad();
        script.onload?.(new Event('load'));
      } else {
        script.onerror?.(new Event('error'));
      }
    });
    return append(node);
  });
  return { doc, added };
}

const PRIMARY = 'https://primary.test/otp-provider.js';
const FALLBACK = 'https://fallback.test/otp-provider.js';

function widget(globals: WidgetGlobals, doc: Document) {
  return createOtpWidget({
    scriptUrls: [PRIMARY, FALLBACK],
    widgetId: 'w',
    tokenAuth: 't',
    globals,
    document: doc,
    pollMs: 10,
    readyTimeoutMs: 50,
  });
}

/** What the stand-in script does: `initSendOTP` exposes the send and verify methods. */
function installsWidget(globals: WidgetGlobals) {
  return () => {
    globals.initSendOTP = vi.fn(() => {
      globals.sendOtp = (_id, success) => success({ type: 'success', request_id: 'r1' });
      globals.verifyOtp = (code, success, failure) =>
        code === '123456'
          ? success({ type: 'success' })
          : failure({ type: 'error', message: 'Wrong code' });
    });
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the one-time-password widget', () => {
  it('falls back to the second address, starts the widget and loads only once', async () => {
    const globals: WidgetGlobals = {};
    const page = fakePage({ [PRIMARY]: 'error', [FALLBACK]: 'load' }, installsWidget(globals));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const otp = widget(globals, page.doc);
    const first = otp.load();
    expect(otp.load()).toBe(first);
    await first;
    expect(page.added).toEqual([PRIMARY, FALLBACK]);
    expect(globals.initSendOTP).toHaveBeenCalledWith(
      expect.objectContaining({ widgetId: 'w', tokenAuth: 't', exposeMethods: true }),
    );
    await expect(otp.send('919876543210')).resolves.toMatchObject({ request_id: 'r1' });
    await expect(otp.verify('123456')).resolves.toMatchObject({ type: 'success' });
    await expect(otp.verify('000000')).rejects.toThrow('Wrong code');
  });

  it.each([
    [
      'no address loads',
      { [PRIMARY]: 'error', [FALLBACK]: 'error' },
      () => {},
      'Could not load MSG91 widget script.',
    ],
    [
      'the script sets up nothing',
      { [PRIMARY]: 'load' },
      () => {},
      'MSG91 widget script loaded but initSendOTP is missing.',
    ],
  ] as const)('fails for good when %s', async (_name, outcomes, onLoad, message) => {
    const globals: WidgetGlobals = {};
    const page = fakePage({ ...outcomes }, onLoad);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const otp = widget(globals, page.doc);
    await expect(otp.load()).rejects.toThrow(message);
    await expect(otp.load()).rejects.toThrow(message);
    expect(page.added.length).toBeLessThanOrEqual(2);
  });

  it('gives up when sendOtp never appears after starting', async () => {
    const globals: WidgetGlobals = {};
    const page = fakePage({ [PRIMARY]: 'load' }, () => {
      globals.initSendOTP = () => {};
    });
    await expect(widget(globals, page.doc).load()).rejects.toThrow(
      'MSG91 widget initialized but sendOtp never became available.',
    );
  });

  it("attaches the first script once, as the named element, and starts with the caller's callbacks", async () => {
    const globals: WidgetGlobals = {};
    const page = fakePage({ [PRIMARY]: 'load' }, installsWidget(globals));
    const otp = widget(globals, page.doc);
    const ready = vi.fn();
    await new Promise<void>((resolve) => otp.attach(resolve));
    otp.attach(ready);
    expect(ready).toHaveBeenCalledTimes(1);
    expect(page.added).toEqual([PRIMARY]);
    expect(page.doc.getElementById(OTP_SCRIPT_ELEMENT_ID)).not.toBeNull();
    const success = () => {};
    expect(otp.start(success, () => {})).toBe(true);
    expect(globals.initSendOTP).toHaveBeenCalledWith(expect.objectContaining({ success }));
    expect(widget({}, page.doc).start(success, () => {})).toBe(false);
  });

  it('refuses to send or verify before the widget is there', async () => {
    const otp = widget({}, document);
    await expect(otp.send('919876543210')).rejects.toThrow('Widget not loaded yet.');
    await expect(otp.verify('123456')).rejects.toThrow('Widget not loaded yet.');
  });

  it.each([
    [
      { type: 'error', message: 'Please wait a minute before requesting another code.' },
      'Please wait a minute before requesting another code.',
    ],
    ['Too many attempts', 'Too many attempts'],
    [{ type: 'error' }, 'Could not send code.'],
    [{ type: 'error', message: '  ' }, 'Could not send code.'],
  ])('a send refused with %j tells the user %j', async (answer, shown) => {
    const globals: WidgetGlobals = {};
    const { doc } = fakePage({ [PRIMARY]: 'load' }, () => {
      globals.initSendOTP = vi.fn(() => {
        globals.sendOtp = (_id, _success, failure) => failure(answer);
      });
    });
    const otp = widget(globals, doc);
    await otp.load();
    const failure = await otp.send('919876543210').catch((error: unknown) => error);
    expect(otpFailureMessage(failure, 'Could not send code.')).toBe(shown);
  });

  it('keeps its own words for a widget that is not there', async () => {
    const failure = await widget({}, document)
      .send('919876543210')
      .catch((e: unknown) => e);
    expect(otpFailureMessage(failure, 'Could not send code.')).toBe('Could not send code.');
  });
});
