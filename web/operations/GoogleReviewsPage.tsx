import { PageHeader } from '../foundation/ui/PageHeader';

export function GoogleReviewsPage() {
  return <PageHeader title="Google Reviews" />;
}
