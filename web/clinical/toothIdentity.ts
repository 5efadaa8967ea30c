/** Which teeth a chart shows, how they are numbered, named, pictured and coloured. */

export type Dentition = 'adult' | 'child';
export type Numbering = 'fdi' | 'universal';
export type Quadrant = 'UR' | 'UL' | 'LR' | 'LL';
export type ToothType = 'molar' | 'premolar' | 'canine' | 'incisor';

export const QUADRANTS: readonly Quadrant[] = ['UR', 'UL', 'LR', 'LL'];

type QuadrantNumbers = Record<Quadrant, readonly string[]>;

/** Tooth numbers per quadrant in drawing order (position 1 first). */
export const ADULT_TEETH: Record<Numbering, QuadrantNumbers> = {
  fdi: {
    UR: ['18', '17', '16', '15', '14', '13', '12', '11'],
    UL: ['21', '22', '23', '24', '25', '26', '27', '28'],
    LR: ['48', '47', '46', '45', '44', '43', '42', '41'],
    LL: ['31', '32', '33', '34', '35', '36', '37', '38'],
  },
  universal: {
    UR: ['1', '2', '3', '4', '5', '6', '7', '8'],
    UL: ['9', '10', '11', '12', '13', '14', '15', '16'],
    LR: ['32', '31', '30', '29', '28', '27', '26', '25'],
    LL: ['24', '23', '22', '21', '20', '19', '18', '17'],
  },
};

export const CHILD_TEETH: Record<Numbering, QuadrantNumbers> = {
  fdi: {
    UR: ['55', '54', '53', '52', '51'],
    UL: ['61', '62', '63', '64', '65'],
    LR: ['85', '84', '83', '82', '81'],
    LL: ['71', '72', '73', '74', '75'],
  },
  universal: {
    UR: ['A', 'B', 'C', 'D', 'E'],
    UL: ['F', 'G', 'H', 'I', 'J'],
    LR: ['T', 'S', 'R', 'Q', 'P'],
    LL: ['O', 'N', 'M', 'L', 'K'],
  },
};

const TEETH_BY_DENTITION: Record<Dentition, Record<Numbering, QuadrantNumbers>> = {
  adult: ADULT_TEETH,
  child: CHILD_TEETH,
};

const QUADRANT_DIGIT: Record<Quadrant, string> = { UR: '1', UL: '2', LL: '3', LR: '4' };

const ADULT_PLACES: readonly [string, ToothType][] = [
  ['Central Incisor', 'incisor'],
  ['Lateral Incisor', 'incisor'],
  ['Canine', 'canine'],
  ['1st Premolar', 'premolar'],
  ['2nd Premolar', 'premolar'],
  ['1st Molar', 'molar'],
  ['2nd Molar', 'molar'],
  ['3rd Molar', 'molar'],
];

const CHILD_PLACES: readonly [string, ToothType][] = [
  ['Central Incisor', 'incisor'],
  ['Lateral Incisor', 'incisor'],
  ['Canine', 'canine'],
  ['1st Molar', 'molar'],
  ['2nd Molar', 'molar'],
];

/** The permanent place whose picture a primary tooth shows, by its own place. */
const CHILD_PICTURE_PLACE = [1, 2, 3, 7, 7];

export interface Tooth {
  /** Quadrant code and position, e.g. "UR1". */
  id: string;
  quadrant: Quadrant;
  label: string;
  type: ToothType;
  /** The FDI number of the permanent tooth whose picture this tooth shows. */
  imageKey: string;
}

export function toothCount(dentition: Dentition): number {
  return dentition === 'adult' ? 8 : 5;
}

/** The tooth's place counted from the midline (1 = central incisor). */
export function placeFromMidline(quadrant: Quadrant, position: number, dentition: Dentition) {
  return quadrant === 'UL' || quadrant === 'LL' ? position : toothCount(dentition) + 1 - position;
}

function placeInfo(dentition: Dentition, place: number): [string, ToothType] {
  return (dentition === 'adult' ? ADULT_PLACES : CHILD_PLACES)[place - 1];
}

function imageKeyFor(dentition: Dentition, quadrant: Quadrant, place: number): string {
  const picturePlace = dentition === 'adult' ? Math.min(place, 7) : CHILD_PICTURE_PLACE[place - 1];
  return `${QUADRANT_DIGIT[quadrant]}${picturePlace}`;
}

/** The teeth of a quadrant, in drawing order. */
export function quadrantTeeth(
  dentition: Dentition,
  numbering: Numbering,
  quadrant: Quadrant,
): Tooth[] {
  return TEETH_BY_DENTITION[dentition][numbering][quadrant].map((label, index) => {
    const position = index + 1;
    const place = placeFromMidline(quadrant, position, dentition);
    return {
      id: `${quadrant}${position}`,
      quadrant,
      label,
      type: placeInfo(dentition, place)[1],
      imageKey: imageKeyFor(dentition, quadrant, place),
    };
  });
}

/** The tooth's name, e.g. "UL Central Incisor", or null for an id outside the dentition. */
export function toothName(quadrant: Quadrant, dentition: Dentition, id: string): string | null {
  const parsed = parseToothId(id, dentition);
  if (!parsed || parsed.quadrant !== quadrant) return null;
  const place = placeFromMidline(quadrant, parsed.position, dentition);
  return `${quadrant} ${placeInfo(dentition, place)[0]}`;
}

function parseToothId(id: string, dentition: Dentition) {
  const match = /^(UR|UL|LR|LL)([1-8])$/.exec(id);
  if (!match) return null;
  const position = Number(match[2]);
  if (position > toothCount(dentition)) return null;
  return { quadrant: match[1] as Quadrant, position };
}

export function chartKey(dentition: Dentition, id: string): string {
  return `${dentition}:${id}`;
}

/** Splits a chart key; null for anything that is not one. */
export function parseChartKey(key: string): { dentition: Dentition; id: string } | null {
  const match = /^(adult|child):(.+)$/.exec(key);
  if (!match) return null;
  return { dentition: match[1] as Dentition, id: match[2] };
}

/** The tooth a chart key names, in the given numbering; null when there is none. */
export function toothForKey(key: string, numbering: Numbering): Tooth | null {
  const parsed = parseChartKey(key);
  if (!parsed) return null;
  const id = parseToothId(parsed.id, parsed.dentition);
  if (!id) return null;
  return quadrantTeeth(parsed.dentition, numbering, id.quadrant)[id.position - 1];
}

export type ToothStatus =
  'healthy' | 'planned' | 'existing_work' | 'root_canal' | 'extracted' | 'impacted' | 'caries';

export const TOOTH_STATUSES: readonly { status: ToothStatus; label: string; color: string }[] = [
  { status: 'healthy', label: 'Healthy', color: '#22c55e' },
  { status: 'planned', label: 'Planned', color: '#f59e0b' },
  { status: 'existing_work', label: 'Existing Work', color: '#3b82f6' },
  { status: 'root_canal', label: 'Root Canal', color: '#8b5cf6' },
  { status: 'extracted', label: 'Extracted', color: '#ef4444' },
  { status: 'impacted', label: 'Impacted', color: '#64748b' },
  { status: 'caries', label: 'Caries', color: '#27272a' },
];

/** The palette's colour of a status; null for a status outside the palette. */
export function statusColor(status: string | null | undefined): string | null {
  return TOOTH_STATUSES.find((entry) => entry.status === status)?.color ?? null;
}

/** One tooth's record in a case paper's chart; every field optional. */
export interface ToothChartEntry {
  status?: string;
  conditions?: string[];
  surfaces?: string[];
  findings?: string;
  workType?: 'planned' | 'existing';
  procedure?: string;
  procedureFee?: number;
  procedureQty?: number;
  planStatus?: 'planned' | 'in_progress' | 'completed';
  diagnosis?: string;
  toothLabel?: string;
  toothName?: string;
}

/** A procedure decides the status; else any caries condition; else the stored one stays. */
export function deriveToothStatus(entry: ToothChartEntry): string | undefined {
  if (entry.procedure) return entry.workType === 'existing' ? 'existing_work' : 'planned';
  if ((entry.conditions ?? []).some((condition) => /caries/i.test(condition))) return 'caries';
  return entry.status;
}

export type Jaw = 'Maxillary' | 'Mandibular';

export function jawOf(quadrant: Quadrant): Jaw {
  return quadrant === 'UR' || quadrant === 'UL' ? 'Maxillary' : 'Mandibular';
}

const QUADRANT_NAMES: Record<Quadrant, string> = {
  UR: 'Upper Right',
  UL: 'Upper Left',
  LR: 'Lower Right',
  LL: 'Lower Left',
};

/** E.g. "Upper Right (11-18)": FDI gives the lowest and highest, Universal first and last drawn. */
export function quadrantCaption(
  quadrant: Quadrant,
  dentition: Dentition,
  numbering: Numbering,
): string {
  const labels = TEETH_BY_DENTITION[dentition][numbering][quadrant];
  const range =
    numbering === 'fdi'
      ? (() => {
          const numbers = labels.map(Number);
          return `${Math.min(...numbers)}-${Math.max(...numbers)}`;
        })()
      : `${labels[0]}-${labels[labels.length - 1]}`;
  return `${QUADRANT_NAMES[quadrant]} (${range})`;
}

/** The address of a tooth picture by image key. */
export function toothPictureUrl(imageKey: string): string {
  return `/assets/teeth/${imageKey}.png`;
}

/** The image keys that have a picture: permanent teeth 11-17, 21-27, 31-37, 41-47. */
export const TOOTH_PICTURE_KEYS: readonly string[] = ['1', '2', '3', '4'].flatMap((q) =>
  ['1', '2', '3', '4', '5', '6', '7'].map((p) => `${q}${p}`),
);
