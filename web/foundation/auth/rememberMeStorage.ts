import type { SessionStore } from '../backend/authClient';

export const REMEMBER_ME_KEY = 'veltrano_remember_me';

/** Records the "Remember me" choice of the last sign-in. */
export function setRememberMe(remember: boolean): void {
  localStorage.setItem(REMEMBER_ME_KEY, remember ? '1' : '0');
}

function chosenStore(): Storage {
  return localStorage.getItem(REMEMBER_ME_KEY) === '0' ? sessionStorage : localStorage;
}

/**
 * The session store: the browser session only when the user chose not to be remembered,
 * local storage otherwise. Reads fall back to the other store so that a session kept
 * before the choice changed is still found; removal clears both.
 */
export const rememberMeStorage: SessionStore = {
  getItem(key) {
    return chosenStore().getItem(key) ?? sessionStorage.getItem(key) ?? localStorage.getItem(key);
  },
  setItem(key, value) {
    chosenStore().setItem(key, value);
  },
  removeItem(key) {
    localStorage.removeItem(key);
    sessionStorage.removeItem(key);
  },
};
