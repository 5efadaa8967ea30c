import { SecurityPage } from '../foundation/securityPage/SecurityPage';
import type { ControlCenterProps } from '../foundation/shell/pageProps';
import { PageHeader } from '../foundation/ui/PageHeader';
import { IntegrationsPage } from './integrations/IntegrationsPage';
import { NotificationsSettings } from './notifications/NotificationsSettings';
import { AttendanceView } from './staff/AttendanceView';
import { StaffTab } from './staff/StaffTab';

export function ControlCenter({ initialSection }: ControlCenterProps) {
  return (
    <>
      <PageHeader title="Control Center" />
      {initialSection === 'verification' && <SecurityPage />}
      {initialSection === 'staff' && <StaffTab />}
      {initialSection === 'staff' && <AttendanceView />}
      {initialSection === 'notifications' && <NotificationsSettings />}
      {initialSection === 'integrations' && <IntegrationsPage />}
    </>
  );
}
