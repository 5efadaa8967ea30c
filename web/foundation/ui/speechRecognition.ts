/** The part of the browser's speech recognition that dictation uses. */
export interface SpeechRecognizer {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((event: { results: ArrayLike<ArrayLike<{ transcript: string }>> }) => void) | null;
  onend: (() => void) | null;
  onerror: (() => void) | null;
  start(): void;
  stop(): void;
}

export type SpeechRecognizerConstructor = new () => SpeechRecognizer;

/** The browser's recognizer, when it has one. */
export function findSpeechRecognition(): SpeechRecognizerConstructor | null {
  const scope = globalThis as unknown as {
    SpeechRecognition?: SpeechRecognizerConstructor;
    webkitSpeechRecognition?: SpeechRecognizerConstructor;
  };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null;
}

/** Joins the first alternative of every result. */
export function transcriptOf(results: ArrayLike<ArrayLike<{ transcript: string }>>): string {
  return Array.from(results, (result) => result[0]?.transcript ?? '')
    .join(' ')
    .trim();
}

/** Appends dictated text after one blank, or makes it the value when the value is empty. */
export function appendDictation(value: string, text: string): string {
  return value ? `${value} ${text}` : text;
}
