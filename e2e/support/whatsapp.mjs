// WhatsApp in browser tests: the messages the server's log provider wrote, and the chat page
// a click opens (the chat service is out of reach, so its pages are answered here).
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';

/** The messages of a template that the WhatsApp stand-in logged, oldest first. */
export async function whatsappMessages(server, template) {
  const folder = path.join(server.dataDir, 'whatsapp');
  const names = (await readdir(folder).catch(() => [])).filter((n) => n.endsWith('.json')).sort();
  const messages = [];
  for (const name of names) {
    const message = JSON.parse(await readFile(path.join(folder, name), 'utf8'));
    if (message.template === template) messages.push(message);
  }
  return messages;
}

/** Answers every chat page the browser context opens with a small page of its own. */
export async function answerChatPages(context) {
  await context.route('https://wa.me/**', (route) =>
    route.fulfill({ contentType: 'text/html', body: '<p>chat</p>' }),
  );
}

/** Clicks `button`, waits for the chat page it opens, closes that and answers its address. */
export async function chatAddressOpenedBy(context, button) {
  const chat = context.waitForEvent('page');
  await button.click();
  const popup = await chat;
  await popup.waitForURL(/^https:\/\/wa\.me\//);
  const url = new URL(popup.url());
  await popup.close();
  return url;
}
