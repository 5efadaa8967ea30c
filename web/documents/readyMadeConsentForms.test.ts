import { describe, expect, it } from 'vitest';
import {
  addedTemplatesMessage,
  formsNotYetAdded,
  groupByCategory,
  READY_MADE_CONSENT_FORMS,
} from './readyMadeConsentForms';

describe('ready-made consent forms', () => {
  it('are eight texts of bare p and h3 elements only', () => {
    expect(READY_MADE_CONSENT_FORMS).toHaveLength(8);
    for (const form of READY_MADE_CONSENT_FORMS) {
      const tags = form.content.match(/<[^>]+>/g) ?? [];
      expect(tags.every((tag) => /^<\/?(p|h3)>$/.test(tag))).toBe(true);
    }
    const closing = READY_MADE_CONSENT_FORMS.filter((form) =>
      form.content.includes('<h3>What you are agreeing to</h3>'),
    );
    expect(closing.map((form) => form.name)).not.toContain('Clinical photographs');
    expect(closing).toHaveLength(7);
  });

  it('offer only the forms whose name no template has, again after a rename', () => {
    const added = [{ name: 'Tooth extraction' }, { name: 'Dental implant' }];
    expect(formsNotYetAdded(added).map((form) => form.name)).not.toContain('Tooth extraction');
    expect(formsNotYetAdded(added)).toHaveLength(6);
    expect(formsNotYetAdded(READY_MADE_CONSENT_FORMS)).toEqual([]);
    expect(formsNotYetAdded([{ name: 'Tooth extraction (ours)' }])).toHaveLength(8);
  });

  it('group under their categories in table order', () => {
    expect(groupByCategory(READY_MADE_CONSENT_FORMS).map(([category]) => category)).toEqual([
      'Surgical',
      'Root Canal',
      'Implants',
      'Orthodontics',
      'Anaesthesia',
      'Cosmetic',
      'General',
      'Photos and Media',
    ]);
  });

  it.each([
    [1, '1 template added.'],
    [3, '3 templates added.'],
  ])('%i added reads %j', (count, message) => expect(addedTemplatesMessage(count)).toBe(message));
});
