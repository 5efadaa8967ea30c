import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { ReadView } from '../ui/ReadView';
import type { BackendResult } from './types';
import { useRead } from './useRead';

/** Answers handed out by the test, one per read, in the order the reads were made. */
function answers<T>() {
  const pending: Array<(result: BackendResult<T>) => void> = [];
  return {
    read: () => new Promise<BackendResult<T>>((resolve) => pending.push(resolve)),
    count: () => pending.length,
    answer: async (index: number, result: BackendResult<T>) => {
      await act(async () => pending[index](result));
    },
  };
}

function Staff({ read }: { read: () => Promise<BackendResult<string[]>> }) {
  const staff = useRead(read, []);
  return (
    <ReadView read={staff} what="the staff list">
      {(names) =>
        names.length ? (
          <ul>
            {names.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        ) : (
          <p>No staff</p>
        )
      }
    </ReadView>
  );
}

describe('a screen read', () => {
  it('is loading, then failed with the message and Try again, then the data once read again', async () => {
    const reads = answers<string[]>();
    render(<Staff read={reads.read} />);
    expect(screen.getByRole('status', { name: 'Loading' })).toBeInTheDocument();
    expect(screen.queryByText('No staff')).toBeNull();

    await reads.answer(0, { data: null, error: { message: 'Server error', status: 500 } });
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Could not load the staff list: Server error',
    );
    expect(screen.queryByText('No staff')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(reads.count()).toBe(2);
    await reads.answer(1, { data: ['Asha', 'Ravi'], error: null });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['Asha', 'Ravi']);
  });

  it.each([
    ['a throw', () => Promise.reject(new Error('offline'))],
    ['an answer without data', () => Promise.resolve({ data: null, error: null })],
  ])('counts %s as a failure, never as no rows', async (_, read) => {
    render(<Staff read={read as () => Promise<BackendResult<string[]>>} />);
    expect(await screen.findByRole('alert')).toBeInTheDocument();
    expect(screen.queryByText('No staff')).toBeNull();
  });

  it('keeps the data shown while reading again, and takes only the latest answer', async () => {
    const reads = answers<string[]>();
    function Refreshing() {
      const staff = useRead(reads.read, []);
      return (
        <>
          <button onClick={staff.retry}>Refresh</button>
          <ReadView read={staff} what="the staff list">
            {(names) => <p>{names.join(', ')}</p>}
          </ReadView>
        </>
      );
    }
    render(<Refreshing />);
    await reads.answer(0, { data: ['Asha'], error: null });
    await userEvent.click(screen.getByText('Refresh'));
    await userEvent.click(screen.getByText('Refresh'));
    expect(screen.getByText('Asha')).toBeInTheDocument();
    await reads.answer(2, { data: ['Asha', 'Ravi'], error: null });
    await reads.answer(1, { data: null, error: { message: 'late failure' } });
    expect(screen.getByText('Asha, Ravi')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
