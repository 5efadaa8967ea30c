/** The clinic's eight practice master lists and the tables their terms live in. */
export const MASTER_LIST_TABLES = {
  chief_complaints: 'complaints',
  medical_history: 'medical_history_list',
  clinical_advice: 'advice_list',
  on_examination: 'on_examination_list',
  dental_history: 'dental_history_list',
  diagnosis: 'diagnosis_list',
  allergies: 'allergies_list',
  ongoing_medication: 'medications_list',
} as const;

export type MasterListKey = keyof typeof MASTER_LIST_TABLES;
