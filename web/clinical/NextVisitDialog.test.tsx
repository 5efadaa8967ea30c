import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { presetDate } from './nextVisit';
import { NextVisitDialog } from './NextVisitDialog';

function open(value: string) {
  const onSave = vi.fn();
  const onClose = vi.fn();
  render(<NextVisitDialog open value={value} onSave={onSave} onClose={onClose} />);
  return { onSave, onClose };
}

describe('NextVisitDialog', () => {
  it.each([
    ['Only if it hurts', 'Only if it hurts'],
    ['Not specified', 'Decide later'],
    ['', 'Decide later'],
  ])('opened on "%s" has "%s" chosen, and saves it unchanged', (value, chosen) => {
    const { onSave, onClose } = open(value);
    expect(
      screen.getByRole('radio', { name: new RegExp(chosen) }).getAttribute('aria-checked'),
    ).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Set next visit' }));
    expect(onSave).toHaveBeenCalledWith(chosen);
    expect(onClose).toHaveBeenCalled();
  });

  it('a preset gives its date; "No next visit set" stores none whatever is chosen', () => {
    const { onSave } = open('2025-03-05');
    expect(screen.getByLabelText('Or pick an exact day')).toHaveProperty('value', '2025-03-05');
    fireEvent.click(screen.getByRole('button', { name: /^1 week/ }));
    expect(screen.getByLabelText('Or pick an exact day')).toHaveProperty('value', '');
    fireEvent.click(screen.getByRole('button', { name: 'Set next visit' }));
    expect(onSave).toHaveBeenLastCalledWith(presetDate(7));
    fireEvent.click(screen.getByRole('button', { name: 'No next visit set' }));
    expect(onSave).toHaveBeenLastCalledWith('Not specified');
  });

  it('emptying the exact day leaves no choice', () => {
    open('2025-03-05');
    fireEvent.change(screen.getByLabelText('Or pick an exact day'), { target: { value: '' } });
    expect(screen.getByRole('button', { name: 'Set next visit' })).toHaveProperty('disabled', true);
  });
});
