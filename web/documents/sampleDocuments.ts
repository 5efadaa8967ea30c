import { todaysPaperDate } from './paperDates';
import type { ConsentDoc, InvoiceDoc, PrescriptionDoc } from './paperTypes';

const PATIENT = 'Meera Sharma';
const CONTACT = '9876501234';

/** The invoice the editor's previews draw. */
export const SAMPLE_INVOICE: InvoiceDoc = {
  invoiceNumber: 'INV-101',
  date: '27 April 2026',
  paymentMethod: 'UPI (UTR 412345678901)',
  status: 'Paid',
  notes: 'Follow up in 2 weeks.',
  patientName: PATIENT,
  patientId: 'PT-42',
  ageSex: '34 / Female',
  contact: CONTACT,
  discount: 500,
  items: [
    {
      description: 'Root canal treatment',
      sacCode: '9993',
      toothNo: '46',
      qty: 1,
      unitPrice: 4500,
    },
    { description: 'Composite filling', sacCode: '9993', toothNo: '36', qty: 2, unitPrice: 750 },
  ],
};

export const SAMPLE_PRESCRIPTION: PrescriptionDoc = {
  patientName: PATIENT,
  patientId: 'PT-42',
  ageSex: '34 / Female',
  date: todaysPaperDate(),
  contact: CONTACT,
  chiefComplaint: 'Pain in lower right molar',
  diagnosis: 'Irreversible pulpitis, tooth #46',
  nextAppointment: 'In 2 weeks',
  generalInstructions: '',
  medicines: [
    {
      medicine: 'Amoxicillin 500mg',
      note: 'After meals',
      dose: '1-0-1',
      duration: '5 days',
      instructions: '10',
    },
    {
      medicine: 'Ibuprofen 400mg',
      note: 'If pain persists',
      dose: '0-0-1',
      duration: '3 days',
      instructions: '3',
    },
  ],
};

/** No name, body or signature: the paper shows its own title, the clinic's text and blank lines. */
export const SAMPLE_CONSENT: ConsentDoc = {
  patientName: PATIENT,
  patientId: 'PT-42',
  date: todaysPaperDate(),
  documentName: '',
  bodyHtml: '',
};
