// The patient pages' walks share one clinic: a doctor with a priced procedure, two patients and
// a visit of the first (with a jaw-joint diagnosis); `patientFile` opens that patient's file, then `then`.
import { at } from './a11yWalk.mjs';
import { seedCasePaper } from './clinical.mjs';
import { insertPatients } from './patients.mjs';
import { seedDoctorAndProcedure } from './seedClinic.mjs';
import { clinicSuite } from './suite.mjs';

export function patientWalkSuite() {
  const state = {};
  const suite = clinicSuite({
    setUp: async ({ server, owner }) => {
      await seedDoctorAndProcedure(server, owner);
      const [patient] = await insertPatients(server, owner, [
        { name: 'Kiran Shah', phone: '9123456780', gender: 'female', age: 34 },
        { name: 'Ravi Kumar', phone: '9123456781' },
      ]);
      state.patientId = patient.id;
      await seedCasePaper(server, owner, patient.id, {
        chief_complaints: ['Toothache'],
        tmj: { left: { status: 'observation', diagnosis: 'Disc displacement' } },
      });
    },
  });
  const patientFile = (then) =>
    at(
      suite.server,
      `/patients/${state.patientId}`,
      (p) => p.getByRole('tablist', { name: 'Patient file' }),
      then,
    );
  return { suite, patientFile };
}
