import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ConsentLink } from './consentLinks';
import { LinksTable } from './LinksTable';

const LINKS: ConsentLink[] = Array.from({ length: 20_000 }, (_, i) => ({
  id: `l${i}`,
  template_id: 't1',
  patient_id: null,
  token: String(i).padStart(32, '0'),
  status: 'pending',
  signature_name: `Signer ${i}`,
}));

const COLUMNS = [{ title: 'Signer', cell: (link: ConsentLink) => link.signature_name }];

describe('LinksTable', () => {
  it('draws a window of the rows and keeps the space of the others', () => {
    const { container } = render(<LinksTable links={LINKS} columns={COLUMNS} />);
    const drawn = screen.getAllByRole('cell');
    expect(drawn.length).toBeLessThan(50);
    expect(screen.getByText('Signer 0')).toBeInTheDocument();
    const spacer = container.querySelector('tbody tr[aria-hidden="true"]') as HTMLElement;
    expect(spacer.style.height).toBe(`${(LINKS.length - drawn.length) * 44}px`);
  });

  it('draws the rows scrolled to', () => {
    const { container } = render(<LinksTable links={LINKS} columns={COLUMNS} />);
    const box = container.firstElementChild as HTMLElement;
    fireEvent.scroll(box, { target: { scrollTop: 44 * 10_000 } });
    expect(screen.getByText('Signer 10000')).toBeInTheDocument();
    expect(screen.queryByText('Signer 0')).toBeNull();
  });
});
