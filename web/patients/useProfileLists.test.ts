import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

const reads = vi.hoisted(() => {
  const answer = (patientId: string) =>
    Promise.resolve({ data: [{ id: `${patientId}-row` }], error: null });
  return {
    loadCasePapers: vi.fn(answer),
    loadImaging: vi.fn(answer),
    loadPatientDocuments: vi.fn(answer),
    loadPatientInvoices: vi.fn(answer),
    loadPatientPrescriptions: vi.fn(answer),
    loadPatientConsentLinks: vi.fn(answer),
  };
});
vi.mock('./profileData', () => reads);

const { useProfileLists } = await import('./useProfileLists');

describe('the profile lists', () => {
  it("never lets a list read again for a patient no longer shown replace the shown patient's rows", async () => {
    const { result } = renderHook(() => useProfileLists());
    await act(() => result.current.reload('A'));
    await act(() => result.current.reload('B'));
    reads.loadImaging.mockClear();
    // An upload made on A's file finishes after B was opened.
    await act(() => result.current.reload('A', 'imaging'));
    expect(reads.loadImaging).not.toHaveBeenCalled();
    expect(result.current.lists.imaging).toEqual([{ id: 'B-row' }]);
    expect(result.current.lists.casePapers).toEqual([{ id: 'B-row' }]);
  });

  it('keeps the newest answer of a list when an older read of it answers late', async () => {
    let answerOld: (value: unknown) => void = () => {};
    reads.loadPatientInvoices.mockImplementationOnce(
      () => new Promise((resolve) => (answerOld = resolve)) as never,
    );
    const { result } = renderHook(() => useProfileLists());
    const first = result.current.reload('A');
    reads.loadPatientInvoices.mockImplementationOnce(() =>
      Promise.resolve({ data: [{ id: 'new' }], error: null }),
    );
    await act(() => result.current.reload('A', 'invoices'));
    await act(async () => {
      answerOld({ data: [{ id: 'old' }], error: null });
      await first;
    });
    expect(result.current.lists.invoices).toEqual([{ id: 'new' }]);
  });
});
