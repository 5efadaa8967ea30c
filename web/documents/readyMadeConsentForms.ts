export interface ReadyMadeConsentForm {
  name: string;
  /** A heading of the picker only; not stored. */
  category: string;
  /** Paragraphs and sub-headings only, without attributes. */
  content: string;
}

type Section = [heading: string, ...paragraphs: string[]];

const OPENING =
  'Please read this form carefully. Ask us about anything that is not clear to you before you sign. You may change your mind at any time before the treatment begins.';

const AGREEING: Section = [
  'What you are agreeing to',
  'I confirm that the treatment, its likely outcome, the alternatives (including no treatment) and the risks have been explained to me, and that my questions have been answered.',
  'I understand that dentistry is not an exact science and that no particular result can be guaranteed.',
  'I confirm that the medical history I have given, including my medicines, allergies and medical conditions, is accurate and complete.',
];

function formText(opening: string[], sections: Section[]): string {
  const paragraphs = opening.map((text) => `<p>${text}</p>`);
  const blocks = sections.map(
    ([heading, ...texts]) => `<h3>${heading}</h3>${texts.map((text) => `<p>${text}</p>`).join('')}`,
  );
  return [...paragraphs, ...blocks].join('');
}

const standardForm = (name: string, category: string, sections: Section[]) => ({
  name,
  category,
  content: formText([OPENING], [...sections, AGREEING]),
});

/** Starting texts a clinic adds to its own templates and then edits. */
export const READY_MADE_CONSENT_FORMS: readonly ReadyMadeConsentForm[] = [
  standardForm('Tooth extraction', 'Surgical', [
    [
      'The procedure',
      'The tooth will be removed after the area has been numbed with a local anaesthetic. You will feel pressure during the extraction but you should not feel sharp pain.',
    ],
    [
      'What to expect afterwards',
      'Some bleeding, swelling and soreness are normal for a few days. We will give you written aftercare instructions to follow at home.',
    ],
    [
      'Risks',
      'Possible risks include bleeding, infection, dry socket, bruising and damage to neighbouring teeth or fillings. A small piece of root may be left behind if removing it would do more harm than good.',
      'For lower back teeth there is a risk of numbness of the lip, chin or tongue from nerve injury, usually temporary. For upper back teeth there is a risk of an opening into the sinus.',
    ],
  ]),
  standardForm('Root canal treatment', 'Root Canal', [
    [
      'The procedure',
      'The infected or inflamed nerve is removed from inside the tooth, and the canals are cleaned, shaped and sealed. This usually takes one or two visits.',
    ],
    [
      'What to expect afterwards',
      'The tooth may be tender for a few days. A root-filled tooth becomes more brittle and usually needs a crown to protect it, which is charged separately.',
    ],
    [
      'Risks',
      'Some canals cannot be treated because they are blocked or curved. An instrument may separate inside a canal. The tooth may crack, and the treatment may fail, in which case further treatment or extraction may be needed.',
    ],
  ]),
  standardForm('Dental implant', 'Implants', [
    [
      'The procedure',
      'A titanium post is placed in the jaw bone and left to join with the bone for three to six months before the crown is fitted. Bone grafting may be needed if there is not enough bone.',
    ],
    [
      'Risks',
      'The implant may fail to join with the bone. Other risks include infection, involvement of the sinus for upper implants and nerve injury causing numbness for lower implants.',
    ],
    [
      'Your part',
      'An implant needs careful cleaning for life and regular reviews at the clinic to stay healthy.',
    ],
  ]),
  standardForm('Orthodontic treatment', 'Orthodontics', [
    [
      'The treatment',
      'Your teeth will be moved with braces or clear aligners. Treatment usually takes 12 to 30 months with regular visits to adjust it.',
    ],
    [
      'Risks',
      'Possible risks include decay and white marks on the teeth if cleaning is poor, shortening of the tooth roots, gum recession and discomfort of the jaw joint. Teeth can move back if retainers are not worn as advised.',
    ],
    [
      'Your part',
      'Missed visits, broken brackets or not wearing your appliances as advised will make the treatment take longer.',
    ],
  ]),
  standardForm('Local anaesthetic', 'Anaesthesia', [
    [
      'What it is',
      'A local anaesthetic is an injection that numbs the area being treated. You stay awake throughout.',
    ],
    [
      'Risks',
      'Rarely, numbness can last longer than expected. You may get bruising at the injection site, or a one-sided droop of the face for a few hours. Allergy is rare.',
      'Please tell us if you are pregnant, have a heart condition or have reacted to an anaesthetic before.',
    ],
  ]),
  standardForm('Teeth whitening', 'Cosmetic', [
    [
      'The treatment',
      'Your teeth will be lightened with a bleaching gel. Results vary from person to person and cannot be predicted exactly.',
    ],
    [
      'What it will not do',
      'Fillings, crowns, veneers and bridges do not change colour. They may need replacing afterwards to match, at extra cost.',
    ],
    [
      'Risks',
      'Your teeth may be sensitive and your gums irritated for a few days. The result fades over time.',
    ],
  ]),
  standardForm('Examination and treatment plan', 'General', [
    [
      'What we will do',
      'We will examine your teeth and gums, take x-rays where needed, explain your treatment options and give you an idea of the likely cost.',
    ],
    [
      'X-rays',
      'Dental x-rays use a small dose of radiation. We take them only where they will change the treatment we recommend. Please tell us if you are or may be pregnant.',
    ],
  ]),
  {
    name: 'Clinical photographs',
    category: 'Photos and Media',
    content: formText(
      [
        'Photographs of your teeth and face are part of keeping a good clinical record. This form is about how we may use them.',
      ],
      [
        [
          'For your records',
          'We use photographs to plan your treatment, to compare before and after, and as part of your clinical record.',
        ],
        [
          'Anything beyond your records',
          'We will use photographs for teaching, on the clinic website or on social media only if you agree, and never with your name.',
          'If you decline, nothing about your treatment changes.',
        ],
      ],
    ),
  },
];

/** The ready-made forms whose name no template carries, in table order. */
export function formsNotYetAdded(templates: readonly { name: string }[]): ReadyMadeConsentForm[] {
  const names = new Set(templates.map((template) => template.name));
  return READY_MADE_CONSENT_FORMS.filter((form) => !names.has(form.name));
}

/** The forms grouped under their category, categories in table order. */
export function groupByCategory(
  forms: readonly ReadyMadeConsentForm[],
): [string, ReadyMadeConsentForm[]][] {
  const groups = new Map<string, ReadyMadeConsentForm[]>();
  for (const form of forms) groups.set(form.category, [...(groups.get(form.category) ?? []), form]);
  return [...groups];
}

/** "1 template added." / "3 templates added." */
export function addedTemplatesMessage(count: number): string {
  return `${count} template${count > 1 ? 's' : ''} added.`;
}
