import { createContext, useContext, type ReactNode } from 'react';
import type { AppPages } from './pageProps';

const PagesContext = createContext<AppPages | null>(null);

/** Hands the pages to the router and the shell, so the foundation imports no feature. */
export function PagesProvider({ pages, children }: { pages: AppPages; children: ReactNode }) {
  return <PagesContext.Provider value={pages}>{children}</PagesContext.Provider>;
}

export function usePages(): AppPages {
  const pages = useContext(PagesContext);
  if (!pages) throw new Error('usePages must be used within a PagesProvider');
  return pages;
}
