import { act, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../scheduling/DashboardPage', () => ({ DashboardPage: () => <p>Dashboard drawn</p> }));
vi.mock('../scheduling/AppointmentsPage', () => ({
  AppointmentsPage: () => <p>Appointments drawn</p>,
}));

import { appPages, fetchPageCode, prefetchPages } from './appPages';

const noop = () => {};

describe('page code', () => {
  it.each([
    // The address's code was asked for as the page loaded and has come before the drawing.
    ['come draws in the pass that draws its frame', 'Dashboard drawn', true],
    ['not yet come draws after a loader', 'Appointments drawn', false],
  ])('a page whose code has %s', async (_n, text, ahead) => {
    if (ahead) {
      fetchPageCode('/home');
      await vi.dynamicImportSettled();
    }
    const loaderPasses = vi.fn();
    const Loader = () => {
      loaderPasses();
      return <p>Loading</p>;
    };
    const Page = ahead ? appPages.DashboardPage : appPages.AppointmentsPage;
    render(
      <Suspense fallback={<Loader />}>
        <Page
          onNavigate={noop}
          onQuickCreate={noop}
          onStartVisit={noop}
          onViewProfile={noop}
          openNewOnMount={false}
          onOpenedNew={noop}
          prefillPatientId={null}
          onPrefilledPatient={noop}
        />
      </Suspense>,
    );
    if (ahead) {
      // Drawn in the very pass that drew its frame.
      expect(screen.getByText(text)).toBeInTheDocument();
      expect(loaderPasses).not.toHaveBeenCalled();
    } else {
      expect(await screen.findByText(text)).toBeInTheDocument();
      expect(loaderPasses).toHaveBeenCalled();
    }
  });

  describe('prefetchPages', () => {
    afterEach(() => {
      vi.unstubAllGlobals();
      document.head.innerHTML = '';
    });

    it('adds the next pages’ code links only once the browser is idle, each once', () => {
      const idle: (() => void)[] = [];
      vi.stubGlobal('requestIdleCallback', (work: () => void) => idle.push(work));
      const list = document.createElement('script');
      list.id = 'page-code';
      list.type = 'application/json';
      list.textContent = JSON.stringify({ FinancePage: ['/assets/finance.js'] });
      document.head.appendChild(list);
      const links = () =>
        [...document.head.querySelectorAll('link[rel="prefetch"]')].map((link) =>
          link.getAttribute('href'),
        );

      prefetchPages(['finance']);
      prefetchPages(['finance']);
      expect(links()).toEqual([]);
      act(() => idle.forEach((work) => work()));
      expect(links()).toEqual(['/assets/finance.js']);
    });

    it('fetches only the code the worker’s cache does not hold, and all of it when it cannot look', async () => {
      vi.stubGlobal('requestIdleCallback', (work: () => void) => work());
      const list = document.createElement('script');
      list.id = 'page-code';
      list.type = 'application/json';
      list.textContent = JSON.stringify({
        LabPage: ['/assets/lab.js', '/assets/held.js'],
        InventoryPage: ['/assets/stock.js'],
      });
      document.head.appendChild(list);
      const warn = vi.spyOn(console, 'warn').mockImplementation(noop);
      vi.stubGlobal('caches', {
        match: (address: string) =>
          address === '/assets/stock.js'
            ? Promise.reject(new Error('storage gone'))
            : Promise.resolve(address === '/assets/held.js' ? new Response('') : undefined),
      });

      prefetchPages(['lab', 'inventory']);
      await vi.waitFor(() =>
        expect(
          [...document.head.querySelectorAll('link[rel="prefetch"]')]
            .map((link) => link.getAttribute('href'))
            .sort(),
        ).toEqual(['/assets/lab.js', '/assets/stock.js']),
      );
      expect(warn).toHaveBeenCalledOnce();
    });
  });
});
