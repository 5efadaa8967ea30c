import type { PublicBookingPageProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';

export function PublicBookingPage(_props: PublicBookingPageProps) {
  return <PageHeader title="Book an appointment" />;
}
