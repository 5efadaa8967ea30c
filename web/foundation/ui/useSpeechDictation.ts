import { useCallback, useEffect, useRef, useState } from 'react';
import { findSpeechRecognition, transcriptOf, type SpeechRecognizer } from './speechRecognition';

export function useSpeechDictation(onText: (text: string) => void) {
  const [supported] = useState(() => findSpeechRecognition() !== null);
  const [listening, setListening] = useState(false);
  const recognizer = useRef<SpeechRecognizer | null>(null);
  const latestOnText = useRef(onText);
  const listeningRef = useRef(false);

  useEffect(() => {
    latestOnText.current = onText;
  }, [onText]);

  const setListeningBoth = useCallback((value: boolean) => {
    listeningRef.current = value;
    setListening(value);
  }, []);

  useEffect(() => {
    const Recognition = findSpeechRecognition();
    if (!Recognition) return;
    const instance = new Recognition();
    instance.continuous = false;
    instance.interimResults = false;
    instance.lang = 'en-IN';
    instance.onresult = (event) => {
      const text = transcriptOf(event.results);
      if (text) latestOnText.current(text);
    };
    instance.onend = () => setListeningBoth(false);
    instance.onerror = () => setListeningBoth(false);
    recognizer.current = instance;
    return () => {
      instance.onresult = null;
      instance.onend = null;
      instance.onerror = null;
      instance.stop();
      recognizer.current = null;
    };
  }, [setListeningBoth]);

  const start = useCallback(() => {
    const instance = recognizer.current;
    if (!instance || listeningRef.current) return;
    setListeningBoth(true);
    try {
      instance.start();
    } catch (cause) {
      console.error('Dictation could not start:', cause);
      setListeningBoth(false);
    }
  }, [setListeningBoth]);

  const stop = useCallback(() => {
    recognizer.current?.stop();
    setListeningBoth(false);
  }, [setListeningBoth]);

  return { supported, listening, start, stop };
}
