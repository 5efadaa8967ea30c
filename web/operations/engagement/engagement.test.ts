import { describe, expect, it } from 'vitest';
import { supportChatLink, supportStatusLabel, supportStatusTone } from '../support/supportContacts';
import {
  imageRefusal,
  isReviewLink,
  passwordRefusal,
  reviewLinkSaveFailure,
  staffImagePath,
} from './reviewLink';

describe('review link', () => {
  it.each([
    ['https://g.page/r/abc/review', true],
    ['  https://g.page/r/abc  ', true],
    ['HTTPS://G.PAGE/x', true],
    ['http://x', true],
    ['http://', false],
    ['https://g.page/r/a b', false],
    ['g.page/r/abc', false],
    ['ftp://x', false],
  ])('%s is a link: %s', (text, ok) => {
    expect(isReviewLink(text)).toBe(ok);
  });

  it('never shows the database check that refused a link, other failures as they came', () => {
    const refused = {
      code: '23514',
      message: 'new row violates check constraint "clinic_settings_google_review_link_check"',
    };
    expect(reviewLinkSaveFailure(refused)).toBe('Paste a full link, starting with https://');
    expect(reviewLinkSaveFailure({ code: '42501', message: 'permission denied' })).toBe(
      'Could not save: permission denied',
    );
  });
});

describe('profile checks', () => {
  it('takes 6 MB images and refuses more or non-images', () => {
    expect(imageRefusal({ type: 'image/png', size: 6_291_456 })).toBeNull();
    expect(imageRefusal({ type: 'image/png', size: 6_291_457 })).toBe(
      'Image must be 6 MB or smaller.',
    );
    expect(imageRefusal({ type: 'application/pdf', size: 10 })).toBe(
      'Please select an image file.',
    );
  });

  it('names the stored file safely', () => {
    expect(staffImagePath('staff-photos', 's1', 'my phötö (1).png', 42)).toBe(
      'staff-photos/s1-42-my-ph-t---1-.png',
    );
  });

  it.each([
    ['1234567', '1234567', 'Password must be at least 8 characters.'],
    ['12345678', '12345679', 'Passwords do not match.'],
    ['12345678', '12345678', null],
  ])('%s / %s', (password, confirmation, refusal) => {
    expect(passwordRefusal(password, confirmation)).toBe(refusal);
  });
});

describe('support', () => {
  it('encodes the prepared message', () => {
    expect(supportChatLink('Hi & bye?')).toBe('https://wa.me/919000000000?text=Hi%20%26%20bye%3F');
  });

  it('labels and colours statuses', () => {
    expect(supportStatusLabel('under_review')).toBe('Under Review');
    expect(supportStatusTone('under_review')).toBe('blue');
    expect(supportStatusTone('whatever')).toBe('grey');
  });
});
