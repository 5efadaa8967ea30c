// What a new clinic starts with, so the onboarding's "Already done for you" holds on the first
// day: opening hours that the slot engine reads, and a price list that staff edit later.

interface StarterDay {
  open: string;
  close: string;
  closed: boolean;
  hasBreak: boolean;
}

const OPEN_DAY: StarterDay = { open: '08:00', close: '20:00', closed: false, hasBreak: false };

/** Monday to Saturday 08:00 to 20:00; Sunday closed. */
export const STARTER_OPERATING_HOURS: Readonly<Record<string, StarterDay>> = {
  Sunday: { ...OPEN_DAY, closed: true },
  Monday: OPEN_DAY,
  Tuesday: OPEN_DAY,
  Wednesday: OPEN_DAY,
  Thursday: OPEN_DAY,
  Friday: OPEN_DAY,
  Saturday: OPEN_DAY,
};

/** Twelve common treatments with typical prices in rupees. */
export const STARTER_TREATMENTS: readonly { name: string; price: number }[] = [
  { name: 'Consultation', price: 300 },
  { name: 'Dental X-ray (IOPA)', price: 250 },
  { name: 'Scaling and polishing', price: 1200 },
  { name: 'Tooth-coloured filling', price: 1500 },
  { name: 'Root canal treatment', price: 6000 },
  { name: 'Tooth extraction', price: 1000 },
  { name: 'Wisdom tooth surgery', price: 4500 },
  { name: 'Ceramic crown', price: 7000 },
  { name: 'Teeth whitening', price: 8000 },
  { name: 'Fluoride application', price: 800 },
  { name: 'Pit and fissure sealant', price: 700 },
  { name: 'Complete denture', price: 15000 },
];
