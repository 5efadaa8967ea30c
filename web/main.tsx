import './index.css';
import { startClient } from './app/startClient';
import { readBackendSettings } from './foundation/backend/settings';

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with id "root".');

const settings = readBackendSettings(import.meta.env, window.location.origin);
if (settings.error) {
  // Without a usable backend nothing can work: say why instead of drawing a broken client.
  console.error(`Veltrano cannot start: ${settings.error.message}`);
  const message = document.createElement('div');
  message.setAttribute('role', 'alert');
  message.style.cssText = 'max-width:40rem;margin:4rem auto;padding:1.5rem;font-family:sans-serif;';
  message.innerHTML = '<h1 style="font-size:1.25rem;margin:0 0 .5rem">Veltrano cannot start</h1>';
  const detail = document.createElement('p');
  detail.textContent = settings.error.message;
  message.appendChild(detail);
  root.replaceChildren(message);
} else {
  await startClient(root);
}
