import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DocumentsTab, type DocumentsTabProps } from './DocumentsTab';

function props(extra: Partial<DocumentsTabProps> = {}): DocumentsTabProps {
  return {
    entries: [],
    loading: false,
    filter: 'all',
    onFilterChange: vi.fn(),
    uploading: false,
    error: null,
    onUpload: vi.fn(),
    pickerRequested: false,
    onPickerOpened: vi.fn(),
    onOpenInvoice: vi.fn(),
    onDownload: vi.fn(),
    deleteOf: () => null,
    onPaperwork: vi.fn(),
    onNewPrescription: vi.fn(),
    onNewInvoice: vi.fn(),
    ...extra,
  };
}

describe('the Documents tab', () => {
  it('uploads files dropped on the list like picked ones', () => {
    const given = props();
    render(<DocumentsTab {...given} />);
    const file = new File(['%PDF-1.4'], 'referral.pdf', { type: 'application/pdf' });
    fireEvent.drop(screen.getByRole('region', { name: 'Documents' }), {
      dataTransfer: { files: [file] },
    });
    expect(given.onUpload).toHaveBeenCalledWith(file);
    fireEvent.change(screen.getByLabelText('Upload document file'), { target: { files: [file] } });
    expect(given.onUpload).toHaveBeenCalledTimes(2);
  });

  it('opens the picker once when asked to, and clears the request', () => {
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => {});
    const given = props({ pickerRequested: true });
    render(<DocumentsTab {...given} />);
    expect(click).toHaveBeenCalledTimes(1);
    expect(given.onPickerOpened).toHaveBeenCalledTimes(1);
    click.mockRestore();
  });

  it('offers no upload without the right, and drops do nothing', () => {
    const given = props({ onUpload: null });
    render(<DocumentsTab {...given} />);
    expect(screen.queryByLabelText('Upload document file')).toBeNull();
    fireEvent.drop(screen.getByRole('region', { name: 'Documents' }), {
      dataTransfer: { files: [new File(['x'], 'a.pdf')] },
    });
    expect(screen.getByText('No documents yet')).toBeInTheDocument();
  });

  it.each([
    ['offers', vi.fn(), true],
    ['does not offer', null, false],
  ])('%s "Create Prescription" as the right to write prescriptions says', (_, onNew, offered) => {
    render(<DocumentsTab {...props({ onNewPrescription: onNew })} />);
    const button = screen.queryByRole('button', { name: 'Create Prescription' });
    expect(button !== null).toBe(offered);
    if (button) fireEvent.click(button);
    if (onNew) expect(onNew).toHaveBeenCalledTimes(1);
  });
});
