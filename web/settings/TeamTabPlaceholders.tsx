import { SectionPlaceholder } from './SectionPlaceholder';

/** The Team section's Staff tab until the staff list is mounted here. */
export function StaffTabPlaceholder() {
  return <SectionPlaceholder title="Staff" />;
}

/** The Team section's Attendance tab until the attendance view is mounted here. */
export function AttendanceTabPlaceholder() {
  return <SectionPlaceholder title="Attendance" />;
}
