import type { FinancePageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function FinancePage(_props: FinancePageProps) {
  return <PageHeader title="Finance" />;
}
