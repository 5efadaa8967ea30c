import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CloseButton } from './CloseButton';
import { ConfirmProvider, useConfirm, type ConfirmOptions } from './ConfirmProvider';
import { FormField } from './FormField';
import { Modal } from './Modal';
import { avatarLook } from './PatientAvatar';
import { ReadFailed } from './ReadFailed';
import { SectionLoader, Spinner, type LoaderSize } from './Spinner';
import { ToastProvider, useToast } from './ToastProvider';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('toasts', () => {
  function Trigger() {
    const { showToast } = useToast();
    return (
      <>
        <button onClick={() => showToast('Saved')}>first</button>
        <button onClick={() => showToast('Failed', 'error')}>second</button>
      </>
    );
  }

  it('lets each toast go 3.5 s after it was shown, and closing one leaves the other', async () => {
    vi.useFakeTimers();
    render(
      <ToastProvider>
        <Trigger />
      </ToastProvider>,
    );
    act(() => screen.getByText('first').click());
    act(() => vi.advanceTimersByTime(1000));
    act(() => screen.getByText('second').click());
    expect(screen.getByRole('status')).toHaveTextContent('Saved');
    expect(screen.getByRole('alert')).toHaveTextContent('Failed');

    act(() => vi.advanceTimersByTime(2500));
    expect(screen.queryByText('Saved')).toBeNull();
    expect(screen.getByText('Failed')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByText('Failed')).toBeNull();
  });

  it('closes a toast at once on its close button', async () => {
    render(
      <ToastProvider>
        <Trigger />
      </ToastProvider>,
    );
    await userEvent.click(screen.getByText('first'));
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByText('Saved')).toBeNull();
  });

  it('refuses to work outside its provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Trigger />)).toThrow('useToast must be used within a ToastProvider');
  });
});

describe('loaders', () => {
  it.each<LoaderSize>(['window', 'page', 'panel', 'inline', 'line'])(
    'content loading in a %s is announced as Loading',
    (size) => {
      render(<SectionLoader size={size} />);
      expect(screen.getByRole('status', { name: 'Loading' })).toBeInTheDocument();
    },
  );

  it('names what loads when told, and a button spinner stays silent', () => {
    render(
      <>
        <SectionLoader size="panel" label="Loading visits" />
        <SectionLoader size="line">Loading available times…</SectionLoader>
        <button type="button">
          <Spinner /> Save
        </button>
      </>,
    );
    expect(screen.getByRole('status', { name: 'Loading visits' })).toBeInTheDocument();
    expect(screen.getByRole('status', { name: 'Loading' })).toHaveTextContent(
      'Loading available times…',
    );
    expect(screen.getAllByRole('status')).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Save' })).toBeInTheDocument();
  });
});

describe('the failed-read notice', () => {
  it.each([
    ['a one-line message', { message: 'Could not load the vendors.' }],
    ['words of its own', { children: <p>Could not load the vendors.</p> }],
  ])('with %s is an alert that says it and reads again on Try again', async (_form, said) => {
    const user = userEvent.setup({ delay: null });
    const onRetry = vi.fn();
    render(<ReadFailed onRetry={onRetry} {...said} />);
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent('Could not load the vendors.');
    await user.click(screen.getByRole('button', { name: 'Try again' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });
});

describe('confirmation dialog', () => {
  function Asker({ options, onAnswer }: { options?: ConfirmOptions; onAnswer(v: boolean): void }) {
    const confirm = useConfirm();
    return (
      <button onClick={async () => onAnswer(await confirm('Delete this?', options))}>ask</button>
    );
  }

  async function ask(
    options: ConfirmOptions | undefined,
    choose: (user: ReturnType<typeof userEvent.setup>) => Promise<void>,
  ) {
    const onAnswer = vi.fn();
    const user = userEvent.setup({ delay: null });
    render(
      <ConfirmProvider>
        <Asker options={options} onAnswer={onAnswer} />
      </ConfirmProvider>,
    );
    await user.click(screen.getByText('ask'));
    await choose(user);
    return onAnswer;
  }

  it.each([
    ['no options', undefined, 'Delete', 'Cancel'],
    ['danger off', { danger: false }, 'Confirm', 'Cancel'],
    ['named buttons', { confirmLabel: 'Archive', cancelLabel: 'Keep' }, 'Archive', 'Keep'],
  ])('with %s the buttons read %s and %s', async (_name, options, confirmLabel, cancelLabel) => {
    const onAnswer = await ask(options, async (user) => {
      expect(screen.getByRole('button', { name: cancelLabel })).toBeInTheDocument();
      await user.click(screen.getByRole('button', { name: confirmLabel }));
    });
    expect(onAnswer).toHaveBeenCalledWith(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it.each([
    ['the cancel button', () => screen.getByRole('button', { name: 'Cancel' })],
    ['the backdrop', () => screen.getByTestId('confirm-backdrop')],
  ])('answers no on %s', async (_name, target) => {
    const onAnswer = await ask({ title: 'Sure?' }, async (user) => {
      expect(screen.getByText('Sure?')).toBeInTheDocument();
      await user.click(target());
    });
    expect(onAnswer).toHaveBeenCalledWith(false);
  });
});

describe('voice field', () => {
  class FakeRecognition {
    static last: FakeRecognition | null = null;
    continuous = true;
    interimResults = true;
    lang = '';
    onresult: ((event: { results: { transcript: string }[][] }) => void) | null = null;
    onend: (() => void) | null = null;
    onerror: (() => void) | null = null;
    constructor() {
      FakeRecognition.last = this;
    }
    start() {}
    stop() {}
    say(text: string) {
      this.onresult?.({ results: [[{ transcript: text }]] });
      this.onend?.();
    }
  }

  function VoiceField({ initial }: { initial: string }) {
    const [value, setValue] = useState(initial);
    return <FormField field={{ label: 'Notes', value, onChange: setValue, voice: true }} />;
  }

  it.each([
    ['after one blank', 'Pain in', 'Pain in lower molar'],
    ['as the whole value when empty', '', 'lower molar'],
  ])('puts a dictated phrase %s', async (_name, initial, expected) => {
    vi.stubGlobal('webkitSpeechRecognition', FakeRecognition);
    const user = userEvent.setup({ delay: null });
    render(<VoiceField initial={initial} />);
    await user.click(screen.getByRole('button', { name: 'Dictate' }));
    expect(FakeRecognition.last).toMatchObject({
      lang: 'en-IN',
      continuous: false,
      interimResults: false,
    });
    expect(screen.getByRole('button', { name: 'Listening… tap to stop' })).toBeInTheDocument();
    act(() => FakeRecognition.last!.say(' lower molar '));
    expect(screen.getByLabelText('Notes')).toHaveValue(expected);
    expect(screen.getByRole('button', { name: 'Dictate' })).toBeInTheDocument();
  });

  it('shows no dictation button where the browser has no recognition', () => {
    render(<VoiceField initial="" />);
    expect(screen.queryByRole('button', { name: 'Dictate' })).toBeNull();
  });
});

describe('patient avatar', () => {
  it.each([
    ['Asha', '  FEMALE ', { kind: 'picture', src: '/assets/images/woman.png' }],
    ['Ravi', 'm', { kind: 'picture', src: '/assets/images/man.png' }],
    ['meera', 'other', { kind: 'initial', letter: 'M' }],
    ['', null, { kind: 'initial', letter: '?' }],
  ])('%j with gender %j', (name, gender, expected) => {
    expect(avatarLook(name, gender)).toEqual(expected);
  });
});

describe('Escape', () => {
  function Layers() {
    const [outer, setOuter] = useState(true);
    const [inner, setInner] = useState(true);
    return (
      <Modal open={outer} onClose={() => setOuter(false)} title="Outer">
        <Modal open={inner} onClose={() => setInner(false)} title="Inner" />
      </Modal>
    );
  }

  it('closes the newest layer only, through its close button, then the one under it', async () => {
    const user = userEvent.setup();
    render(<Layers />);
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: 'Outer' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Inner' })).toBeNull();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('focus after a layer closes', () => {
  /** A button opening a dialog, and a menu whose one choice opens the same dialog. */
  function Opener() {
    const [dialog, setDialog] = useState(false);
    const [menu, setMenu] = useState(false);
    return (
      <>
        <button onClick={() => setDialog(true)}>Open dialog</button>
        <button onClick={() => setMenu(true)}>Open menu</button>
        {menu && (
          <div role="menu">
            <CloseButton onClick={() => setMenu(false)} />
            <button
              role="menuitem"
              onClick={() => {
                setMenu(false);
                setDialog(true);
              }}
            >
              Choose
            </button>
          </div>
        )}
        <Modal open={dialog} onClose={() => setDialog(false)} title="Details">
          <input aria-label="Typed" autoFocus />
        </Modal>
      </>
    );
  }

  it.each([
    ['Escape', (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
    [
      'its close button',
      (user: ReturnType<typeof userEvent.setup>) =>
        user.click(screen.getByRole('button', { name: 'Close' })),
    ],
  ])('goes back to what opened the dialog after %s', async (_how, close) => {
    const user = userEvent.setup({ delay: null });
    render(<Opener />);
    const opener = screen.getByRole('button', { name: 'Open dialog' });
    await user.click(opener);
    expect(screen.getByLabelText('Typed')).toHaveFocus();
    await close(user);
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(opener).toHaveFocus());
  });

  it('goes from a dialog opened by a menu choice back to the menu button', async () => {
    const user = userEvent.setup({ delay: null });
    render(<Opener />);
    const menuButton = screen.getByRole('button', { name: 'Open menu' });
    await user.click(menuButton);
    await user.click(screen.getByRole('menuitem', { name: 'Choose' }));
    // The dialog keeps the focus it took; the closed menu does not pull it back.
    await act(() => Promise.resolve());
    expect(screen.getByLabelText('Typed')).toHaveFocus();
    await user.keyboard('{Escape}');
    await waitFor(() => expect(menuButton).toHaveFocus());
  });
});
