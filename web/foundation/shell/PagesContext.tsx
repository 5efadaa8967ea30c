import { createContext, useContext, type ReactNode } from 'react';
import type { PageKey } from './appPaths';
import type { AppPages } from './pageProps';

/** Asks for the code of pages that may be opened next, in the background. */
export type PrefetchPages = (pages: readonly PageKey[]) => void;

const PagesContext = createContext<AppPages | null>(null);
const PrefetchContext = createContext<PrefetchPages>(() => {});

/** Hands the pages to the router and the shell, so the foundation imports no feature. */
export function PagesProvider({
  pages,
  prefetch,
  children,
}: {
  pages: AppPages;
  prefetch?: PrefetchPages;
  children: ReactNode;
}) {
  const content = <PagesContext.Provider value={pages}>{children}</PagesContext.Provider>;
  return prefetch ? (
    <PrefetchContext.Provider value={prefetch}>{content}</PrefetchContext.Provider>
  ) : (
    content
  );
}

export function usePages(): AppPages {
  const pages = useContext(PagesContext);
  if (!pages) throw new Error('usePages must be used within a PagesProvider');
  return pages;
}

export function usePrefetchPages(): PrefetchPages {
  return useContext(PrefetchContext);
}
