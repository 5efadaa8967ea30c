import { describe, expect, it } from 'vitest';
import { connectionStatus, keepTenDigits, requestProblem } from './whatsappConnection';

describe('the WhatsApp connection', () => {
  it.each([
    [{ whatsapp_mode: 'own', whatsapp_own_requested: true }, 'connected'],
    [{ whatsapp_own_requested: true }, 'requested'],
    [{ whatsapp_own_requested: false }, 'not_connected'],
    [null, 'not_connected'],
  ] as const)('%j is %s', (row, status) => {
    expect(connectionStatus(row)).toBe(status);
  });

  it('keeps the first ten digits typed or pasted', () => {
    expect(keepTenDigits('98-76 5a43210')).toBe('9876543210');
    expect(keepTenDigits('919876543210')).toBe('9198765432');
  });

  it.each([
    [false, '9876543210', 'Clinic', 'No clinic record found.'],
    [true, '98765', 'Clinic', 'Enter a valid 10-digit WhatsApp number.'],
    [true, '9876543210', '   ', 'Business name is required.'],
    [true, '9876543210', 'Clinic', null],
  ])('a request with row %s, number %j and name %j: %s', (hasRow, number, name, problem) => {
    expect(requestProblem(hasRow, number, name)).toBe(problem);
  });
});
