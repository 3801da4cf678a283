// A radio engine wired to fakes, for the engine, now-playing and sleep-timer tests.
import { createElectronAPI, type ElectronAPI } from "../bridge";
import { createConfigStore } from "../configStore";
import { createRadioStore, type RadioDeps } from "../radioStore";
import { FakeAudio, FakeAudioContext, FakeHost, MemoryStorage, jsonResponse, recordingLogger } from "./fakes";

export interface EngineOptions {
  stored?: Record<string, string>;
  webAudio?: boolean;
  mini?: boolean;
  /** Answer of the now-playing service per request. */
  answer?: (url: string, init?: RequestInit) => Response | Promise<Response>;
  storageFails?: boolean;
  /** The window's host transport (one joined to a relay hub, say). */
  host?: FakeHost;
  startRelay?: RadioDeps["startRelay"];
}

export function makeEngine(opts: EngineOptions = {}) {
  const audios: FakeAudio[] = [];
  const contexts: FakeAudioContext[] = [];
  const storage = new MemoryStorage(opts.stored);
  const requests: string[] = [];
  const log = recordingLogger();
  const host = opts.host ?? new FakeHost();
  const bridge: ElectronAPI = createElectronAPI(host);
  const config = createConfigStore({ getBridge: () => bridge, fetch: null, pageUrl: () => "app://x/", log });
  let relayStarts = 0;
  let relayStops = 0;
  const state: { mini: boolean; webAudio: boolean; playOutcome?: FakeAudio["playOutcome"] } = {
    mini: opts.mini ?? false,
    webAudio: opts.webAudio ?? true,
  };
  const deps: RadioDeps = {
    config,
    getBridge: () => bridge,
    isMiniPlayer: () => state.mini,
    createAudio: () => {
      const a = new FakeAudio();
      // How every element made from now on answers play().
      if (state.playOutcome) a.playOutcome = state.playOutcome;
      audios.push(a);
      return a;
    },
    createAudioContext: () => {
      if (!state.webAudio) throw new ReferenceError("AudioContext is not defined");
      const c = new FakeAudioContext();
      contexts.push(c);
      return c;
    },
    storage: () => {
      if (opts.storageFails) throw new DOMException("The operation is insecure.", "SecurityError");
      return storage;
    },
    fetch: async (url, init) => {
      requests.push(url);
      return opts.answer ? opts.answer(url, init) : jsonResponse({});
    },
    log,
    formatTime: (d) => d.toISOString().slice(11, 19),
    startRelay: (store) => {
      relayStarts++;
      const stop = opts.startRelay?.(store);
      return () => {
        relayStops++;
        stop?.();
      };
    },
  };
  const store = createRadioStore(deps);
  return {
    store,
    config,
    host,
    bridge,
    audios,
    contexts,
    storage,
    requests,
    log,
    state,
    relay: () => ({ starts: relayStarts, stops: relayStops }),
    audio: () => audios[audios.length - 1],
    s: () => store.getState(),
  };
}
