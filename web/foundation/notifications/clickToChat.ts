/**
 * The number a WhatsApp click-to-chat link opens. A 10-digit number is an Indian number
 * without its country code and always gets "91" in front, even one that itself begins with
 * 91; a longer number that begins with 91 (such as "91" and 10 digits) already carries it.
 */
export function clickToChatNumber(phone: string): string {
  const digits = phone.replace(/\D/g, '');
  if (digits.length === 10) return `91${digits}`;
  return digits.startsWith('91') ? digits : `91${digits}`;
}
