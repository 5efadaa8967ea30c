import type { DashboardPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function DashboardPage(_props: DashboardPageProps) {
  return <PageHeader title="Dashboard" />;
}
