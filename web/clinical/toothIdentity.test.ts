import { describe, expect, it } from 'vitest';
import {
  deriveToothStatus,
  jawOf,
  quadrantCaption,
  statusColor,
  toothForKey,
  toothName,
  parseChartKey,
  type Dentition,
  type Numbering,
  type Quadrant,
} from './toothIdentity';

// key, FDI, Universal, name, type, image key
const TEETH: [string, string, string, string, string, string][] = [
  ['adult:UR1', '18', '1', 'UR 3rd Molar', 'molar', '17'],
  ['adult:UR2', '17', '2', 'UR 2nd Molar', 'molar', '17'],
  ['adult:UR3', '16', '3', 'UR 1st Molar', 'molar', '16'],
  ['adult:UR4', '15', '4', 'UR 2nd Premolar', 'premolar', '15'],
  ['adult:UR5', '14', '5', 'UR 1st Premolar', 'premolar', '14'],
  ['adult:UR6', '13', '6', 'UR Canine', 'canine', '13'],
  ['adult:UR7', '12', '7', 'UR Lateral Incisor', 'incisor', '12'],
  ['adult:UR8', '11', '8', 'UR Central Incisor', 'incisor', '11'],
  ['adult:UL1', '21', '9', 'UL Central Incisor', 'incisor', '21'],
  ['adult:UL2', '22', '10', 'UL Lateral Incisor', 'incisor', '22'],
  ['adult:UL3', '23', '11', 'UL Canine', 'canine', '23'],
  ['adult:UL4', '24', '12', 'UL 1st Premolar', 'premolar', '24'],
  ['adult:UL5', '25', '13', 'UL 2nd Premolar', 'premolar', '25'],
  ['adult:UL6', '26', '14', 'UL 1st Molar', 'molar', '26'],
  ['adult:UL7', '27', '15', 'UL 2nd Molar', 'molar', '27'],
  ['adult:UL8', '28', '16', 'UL 3rd Molar', 'molar', '27'],
  ['adult:LR1', '48', '32', 'LR 3rd Molar', 'molar', '47'],
  ['adult:LR2', '47', '31', 'LR 2nd Molar', 'molar', '47'],
  ['adult:LR3', '46', '30', 'LR 1st Molar', 'molar', '46'],
  ['adult:LR4', '45', '29', 'LR 2nd Premolar', 'premolar', '45'],
  ['adult:LR5', '44', '28', 'LR 1st Premolar', 'premolar', '44'],
  ['adult:LR6', '43', '27', 'LR Canine', 'canine', '43'],
  ['adult:LR7', '42', '26', 'LR Lateral Incisor', 'incisor', '42'],
  ['adult:LR8', '41', '25', 'LR Central Incisor', 'incisor', '41'],
  ['adult:LL1', '31', '24', 'LL Central Incisor', 'incisor', '31'],
  ['adult:LL2', '32', '23', 'LL Lateral Incisor', 'incisor', '32'],
  ['adult:LL3', '33', '22', 'LL Canine', 'canine', '33'],
  ['adult:LL4', '34', '21', 'LL 1st Premolar', 'premolar', '34'],
  ['adult:LL5', '35', '20', 'LL 2nd Premolar', 'premolar', '35'],
  ['adult:LL6', '36', '19', 'LL 1st Molar', 'molar', '36'],
  ['adult:LL7', '37', '18', 'LL 2nd Molar', 'molar', '37'],
  ['adult:LL8', '38', '17', 'LL 3rd Molar', 'molar', '37'],
  ['child:UR1', '55', 'A', 'UR 2nd Molar', 'molar', '17'],
  ['child:UR2', '54', 'B', 'UR 1st Molar', 'molar', '17'],
  ['child:UR3', '53', 'C', 'UR Canine', 'canine', '13'],
  ['child:UR4', '52', 'D', 'UR Lateral Incisor', 'incisor', '12'],
  ['child:UR5', '51', 'E', 'UR Central Incisor', 'incisor', '11'],
  ['child:UL1', '61', 'F', 'UL Central Incisor', 'incisor', '21'],
  ['child:UL2', '62', 'G', 'UL Lateral Incisor', 'incisor', '22'],
  ['child:UL3', '63', 'H', 'UL Canine', 'canine', '23'],
  ['child:UL4', '64', 'I', 'UL 1st Molar', 'molar', '27'],
  ['child:UL5', '65', 'J', 'UL 2nd Molar', 'molar', '27'],
  ['child:LR1', '85', 'T', 'LR 2nd Molar', 'molar', '47'],
  ['child:LR2', '84', 'S', 'LR 1st Molar', 'molar', '47'],
  ['child:LR3', '83', 'R', 'LR Canine', 'canine', '43'],
  ['child:LR4', '82', 'Q', 'LR Lateral Incisor', 'incisor', '42'],
  ['child:LR5', '81', 'P', 'LR Central Incisor', 'incisor', '41'],
  ['child:LL1', '71', 'O', 'LL Central Incisor', 'incisor', '31'],
  ['child:LL2', '72', 'N', 'LL Lateral Incisor', 'incisor', '32'],
  ['child:LL3', '73', 'M', 'LL Canine', 'canine', '33'],
  ['child:LL4', '74', 'L', 'LL 1st Molar', 'molar', '37'],
  ['child:LL5', '75', 'K', 'LL 2nd Molar', 'molar', '37'],
];

describe('tooth identity', () => {
  it.each(TEETH)('%s is %s / %s, %s, %s, picture %s', (key, fdi, universal, name, type, image) => {
    const inFdi = toothForKey(key, 'fdi')!;
    const inUniversal = toothForKey(key, 'universal')!;
    const { dentition, id } = parseChartKey(key)!;
    expect(inFdi.label).toBe(fdi);
    expect(inUniversal.label).toBe(universal);
    expect(toothName(inFdi.quadrant, dentition, id)).toBe(name);
    expect(inFdi.type).toBe(type);
    expect(inFdi.imageKey).toBe(image);
    expect(inUniversal.imageKey).toBe(image);
  });

  it('knows no tooth outside the dentition', () => {
    expect(toothForKey('child:UR7', 'fdi')).toBeNull();
    expect(toothForKey('adult:XX1', 'fdi')).toBeNull();
    expect(toothForKey('nonsense', 'fdi')).toBeNull();
  });

  it('names the jaw of each quadrant', () => {
    expect(['UR', 'UL', 'LR', 'LL'].map((q) => jawOf(q as Quadrant))).toEqual([
      'Maxillary',
      'Maxillary',
      'Mandibular',
      'Mandibular',
    ]);
  });

  const CAPTIONS: [Quadrant, Dentition, Numbering, string][] = [
    ['UR', 'adult', 'fdi', 'Upper Right (11-18)'],
    ['UL', 'adult', 'fdi', 'Upper Left (21-28)'],
    ['LR', 'adult', 'fdi', 'Lower Right (41-48)'],
    ['LL', 'adult', 'fdi', 'Lower Left (31-38)'],
    ['UR', 'child', 'fdi', 'Upper Right (51-55)'],
    ['LL', 'child', 'fdi', 'Lower Left (71-75)'],
    ['UR', 'adult', 'universal', 'Upper Right (1-8)'],
    ['UL', 'adult', 'universal', 'Upper Left (9-16)'],
    ['LR', 'adult', 'universal', 'Lower Right (32-25)'],
    ['LL', 'adult', 'universal', 'Lower Left (24-17)'],
    ['UR', 'child', 'universal', 'Upper Right (A-E)'],
    ['UL', 'child', 'universal', 'Upper Left (F-J)'],
    ['LR', 'child', 'universal', 'Lower Right (T-P)'],
    ['LL', 'child', 'universal', 'Lower Left (O-K)'],
  ];
  it.each(CAPTIONS)('captions %s %s %s as %s', (quadrant, dentition, numbering, caption) => {
    expect(quadrantCaption(quadrant, dentition, numbering)).toBe(caption);
  });

  it.each([
    [{ procedure: 'Crown', workType: 'existing' as const }, 'existing_work'],
    [{ procedure: 'Crown' }, 'planned'],
    [{ procedure: 'Crown', workType: 'planned' as const, conditions: ['Caries'] }, 'planned'],
    [{ conditions: ['Fracture', 'Dental CARIES'] }, 'caries'],
    [{ conditions: ['Fracture'], status: 'root_canal' }, 'root_canal'],
    [{ procedure: '', status: 'planned' }, 'planned'],
    [{}, undefined],
  ])('derives the status of %j as %s', (entry, status) => {
    expect(deriveToothStatus(entry)).toBe(status);
  });

  it('colours only the palette statuses', () => {
    expect(statusColor('root_canal')).toBe('#8b5cf6');
    expect(statusColor('caries')).toBe('#27272a');
    expect(statusColor('unknown')).toBeNull();
  });
});
