import { createStore, type StoreApi } from "zustand/vanilla";
import type { ElectronAPI } from "./bridge";
import { nowPlayingUrlOf, pollIntervalOf, streamUrlOf, type ConfigState } from "./configStore";
import type { Logger } from "./log";
import { localeTimeOfDay, mapNowPlayingDocument, type HistoryEntry, type NowPlayingInfo, type TimeFormatter } from "./nowPlaying";
import { spectrumSize, writeFallbackSpectrum } from "./frequency";

// ---------------------------------------------------------------------------
// RadioStore: the player state and the engine that drives the one audio
// element of the main window. In the mini player the operations do nothing
// but forward togglePlay; the state there mirrors the main window's.
// ---------------------------------------------------------------------------

export type ByteSpectrum = Uint8Array<ArrayBuffer>;

export interface AudioLike {
  preload: string;
  crossOrigin: string | null;
  volume: number;
  src: string;
  readonly paused: boolean;
  readonly ended: boolean;
  /** Set once the element has failed to load its source (a MediaError). */
  readonly error?: unknown;
  load(): void;
  play(): Promise<void> | void;
  pause(): void;
  addEventListener(type: string, listener: () => void): void;
}

export interface AnalyserLike {
  fftSize: number;
  smoothingTimeConstant: number;
  readonly frequencyBinCount: number;
  getByteFrequencyData(array: ByteSpectrum): void;
  connect(destination: never): unknown;
}

export interface AudioContextLike {
  readonly state: string;
  readonly destination: unknown;
  createAnalyser(): AnalyserLike;
  createMediaElementSource(element: never): { connect(destination: never): unknown; disconnect(): void };
  resume(): Promise<void>;
  suspend(): Promise<void>;
  close(): Promise<void>;
}

export interface SleepTimer {
  active: boolean;
  endTime: number | null;
  remainingSeconds: number;
}

export interface RadioState {
  isPlaying: boolean;
  isLoading: boolean;
  isBuffering: boolean;
  volume: number;
  isMuted: boolean;
  error: string | null;
  nowPlaying: NowPlayingInfo | null;
  history: HistoryEntry[];
  sleepTimer: SleepTimer;
  dndMode: boolean;
  audioElement: AudioLike | null;
  audioContext: AudioContextLike | null;
  analyser: AnalyserLike | null;
  frequencyData: ByteSpectrum | null;

  initAudio(): void;
  play(): void;
  pause(): void;
  togglePlay(): void;
  setVolume(level: number): void;
  toggleMute(): void;
  cleanup(): void;
  fetchNowPlaying(): Promise<void>;
  setSleepTimer(minutes: number): void;
  cancelSleepTimer(): void;
  updateSleepTimer(): void;
  toggleDnd(): void;
  getFrequencyData(): ByteSpectrum | null;
}

export type RadioStore = StoreApi<RadioState>;

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface RadioDeps {
  config: StoreApi<ConfigState>;
  getBridge(): ElectronAPI | null;
  isMiniPlayer(): boolean;
  createAudio(): AudioLike;
  /** Throws when the platform has no Web Audio. */
  createAudioContext(): AudioContextLike;
  /** The UI's local storage; may throw or be absent. */
  storage(): StorageLike | null;
  fetch(url: string, init?: RequestInit): Promise<Response>;
  log: Logger;
  formatTime?: TimeFormatter;
  /** Starts the spectrum relay loop for this store; returns its stop. */
  startRelay?(store: RadioStore): () => void;
}

export const volumeKey = "ilvo_volume";
export const defaultVolume = 0.7;
export const streamErrorText = "Stream connection failed. Please try again.";
export const playErrorText = "Could not play stream. Check your connection.";
const deferredPlayMs = 150;
const sleepTickMs = 1000;
// A server that takes the connection and never sends audio gives the element
// neither "playing" nor "error", and the play buttons stay disabled while a
// start is under way: without a limit, only Quit would end such a start. The
// limit counts time without data: a slow start still receiving is left alone.
export const startLimitMs = 30000;

export const idleSleepTimer: SleepTimer = Object.freeze({ active: false, endTime: null, remainingSeconds: 0 });

function clamp01(v: number): number {
  return Math.min(1, Math.max(0, v));
}

/** The stored volume: absent, unreadable or not a number gives 0.7; out of range is clamped. */
export function parseStoredVolume(raw: string | null | undefined): number {
  if (raw === null || raw === undefined || raw.trim() === "") return defaultVolume;
  const v = Number(raw);
  return Number.isNaN(v) ? defaultVolume : clamp01(v);
}

/** A fresh request for the live stream, so nothing cached is ever played. */
export function withTimestamp(url: string, nowMs: number): string {
  return `${url}${url.includes("?") ? "&" : "?"}ts=${Math.trunc(nowMs)}`;
}

function ignore(): void {}

export function createRadioStore(deps: RadioDeps): RadioStore {
  const { log } = deps;
  const formatTime = deps.formatTime ?? localeTimeOfDay;
  let pollTimer: ReturnType<typeof setInterval> | null = null;
  // Read once when the engine starts: a remote configuration arriving later
  // changes neither the poll nor how long one request may take.
  let pollPeriod: number | null = null;
  let sleepTick: ReturnType<typeof setInterval> | null = null;
  let deferredPlay: ReturnType<typeof setTimeout> | null = null;
  let startLimit: ReturnType<typeof setTimeout> | null = null;
  let stopRelay: (() => void) | null = null;
  let sourceNode: { disconnect(): void } | null = null;
  // The graph was put to rest (see restGraph); the next play replaces it.
  let graphRested = false;
  // An element once fed into a graph stays bound to that graph; after cleanup
  // closes it the element would play into nothing, so a new one is made.
  let elementBoundToGraph = false;
  // Only the latest start may report a refused play, and only while a stream
  // is wanted may the element's errors count (emptying the source raises one).
  let startGeneration = 0;
  let streamWanted = false;
  // Now-playing answers can arrive out of order (the History screen's refresh
  // beside the poll); one older than the answer shown is dropped.
  let nowPlayingAsked = 0;
  let nowPlayingShown = 0;

  const store = createStore<RadioState>()((set, get) => {
    const readStoredVolume = (): number => {
      try {
        return parseStoredVolume(deps.storage()?.getItem(volumeKey));
      } catch {
        return defaultVolume;
      }
    };

    const writeStoredVolume = (level: number): void => {
      try {
        deps.storage()?.setItem(volumeKey, String(level));
      } catch {
        // the volume then simply is not remembered
      }
    };

    const clearStartLimit = (): void => {
      if (startLimit !== null) clearTimeout(startLimit);
      startLimit = null;
    };

    // (Re)starts the time the current start has to bring data.
    const armStartLimit = (): void => {
      clearStartLimit();
      const generation = startGeneration;
      startLimit = setTimeout(() => {
        startLimit = null;
        if (generation !== startGeneration || !get().isLoading) return;
        log.warn(`[Radio] No audio after ${startLimitMs / 1000} s, giving up the start`);
        // As a dropped connection ends: stopped, the graph at rest, the next start the listener's.
        stopStream();
        restGraph();
        set({ isPlaying: false, isLoading: false, isBuffering: false, error: streamErrorText });
      }, startLimitMs);
    };

    // Abandons any start under way and silences the element, so its errors no
    // longer count; shared by pause and cleanup.
    const stopStream = (): void => {
      startGeneration++;
      streamWanted = false;
      clearStartLimit();
      const el = get().audioElement;
      if (el) {
        el.pause();
        el.src = "";
      }
    };

    // Stopped, the graph would go on rendering silence: the audio thread and
    // the output device would wake every few milliseconds for nothing, all
    // day long. A suspended context costs nothing, and the spectrum stays
    // frozen meanwhile, as a stopped player shows it.
    const restGraph = (): void => {
      const ctx = get().audioContext;
      if (!ctx || ctx.state === "closed") return;
      graphRested = true;
      try {
        ctx.suspend().catch(ignore);
      } catch {
        // a context that cannot rest just keeps running
      }
    };

    // The next play does not wake a rested graph but replaces it. A graph
    // whose only output went away meanwhile (a headset unplugged during the
    // pause) never finishes its rest and no resume wakes it, even once an
    // output is back; one made while there was no output at all plays into
    // nothing for good. A new graph opens the system's output as it is now.
    // Cleanup drops the graph too, and with it the spectrum (`also`, in the same change).
    const dropGraph = (also: Partial<RadioState> = {}): void => {
      const ctx = get().audioContext;
      if (ctx) {
        try {
          ctx.close().catch(ignore);
        } catch {
          // closing is best effort
        }
      }
      try {
        sourceNode?.disconnect();
      } catch {
        // the node goes with its closed graph anyway
      }
      sourceNode = null;
      graphRested = false;
      set({ audioContext: null, analyser: null, ...also });
    };

    const makeElement = (volume: number): AudioLike => {
      const el = deps.createAudio();
      el.preload = "none";
      el.crossOrigin = "anonymous";
      // An element let go for a new graph has no say any more.
      el.addEventListener("playing", () => {
        if (get().audioElement !== el) return;
        clearStartLimit();
        set({ isPlaying: true, isLoading: false, isBuffering: false, error: null });
      });
      el.addEventListener("pause", () => {
        if (get().audioElement !== el) return;
        set({ isPlaying: false });
        // Paused from outside the player (the desktop's media keys): the
        // element keeps its source, so that the engine still offers Play, but
        // the graph rests as after the player's own pause. A pause that a newer
        // start has overtaken finds the element playing again.
        if (streamWanted && el.paused && !el.ended) {
          restGraph();
          // It also ends a start or a stall under way, which a paused element
          // no longer reports on; the pending play's refusal is the listener's doing.
          startGeneration++;
          clearStartLimit();
          set({ isLoading: false, isBuffering: false });
        }
      });
      // A live stream that the server ends cleanly plays out what it has and
      // ends: the "pause" before it has stopped the player; the graph rests too.
      el.addEventListener("ended", () => {
        if (!streamWanted || get().audioElement !== el) return;
        restGraph();
        set({ isBuffering: false });
      });
      // Data is arriving: a start under way gets its full time again.
      el.addEventListener("progress", () => {
        if (startLimit !== null && get().audioElement === el) armStartLimit();
      });
      el.addEventListener("waiting", () => {
        if (get().audioElement === el) set({ isBuffering: true });
      });
      el.addEventListener("canplay", () => {
        if (get().audioElement === el) set({ isBuffering: false });
      });
      el.addEventListener("error", () => {
        if (!streamWanted || get().audioElement !== el) return;
        clearStartLimit();
        restGraph(); // a dropped stream leaves the graph nothing to play
        // A stall that ends in an error is over: a stopped player shows no spinner.
        set({ isPlaying: false, isLoading: false, isBuffering: false, error: streamErrorText });
      });
      el.volume = volume;
      return el;
    };

    const buildGraph = (): void => {
      let ctx: AudioContextLike | null = null;
      try {
        let el = get().audioElement!;
        if (elementBoundToGraph) {
          el.pause();
          el.src = "";
          el = makeElement(get().isMuted ? 0 : get().volume);
          elementBoundToGraph = false;
          set({ audioElement: el });
        }
        ctx = deps.createAudioContext();
        const analyser = ctx.createAnalyser();
        analyser.fftSize = 256;
        analyser.smoothingTimeConstant = 0.8;
        const source = ctx.createMediaElementSource(el as never);
        elementBoundToGraph = true;
        source.connect(analyser as never);
        analyser.connect(ctx.destination as never);
        sourceNode = source;
        // A graph made again for a new start keeps the spectrum shown so far,
        // frozen as a stopped player shows it, until the new sound moves it.
        const bins = analyser.frequencyBinCount || spectrumSize;
        const shown = get().frequencyData;
        set({
          audioContext: ctx,
          analyser,
          frequencyData: shown && shown.length === bins ? shown : new Uint8Array(bins),
        });
      } catch (err) {
        log.warn("Web Audio API unavailable, using fallback animation:", err);
        if (ctx) ctx.close().catch(ignore);
        set({ audioContext: null, analyser: null, frequencyData: new Uint8Array(spectrumSize) });
      }
    };

    const stopSleepTick = (): void => {
      if (sleepTick !== null) clearInterval(sleepTick);
      sleepTick = null;
    };

    return {
      isPlaying: false,
      isLoading: false,
      isBuffering: false,
      volume: defaultVolume,
      isMuted: false,
      error: null,
      nowPlaying: null,
      history: [],
      sleepTimer: idleSleepTimer,
      dndMode: false,
      audioElement: null,
      audioContext: null,
      analyser: null,
      frequencyData: null,

      initAudio: () => {
        if (deps.isMiniPlayer() || get().audioElement) return;
        const volume = readStoredVolume();
        const el = makeElement(volume);
        // A volume left at 0 starts muted, as setting it to 0 made it: the
        // speaker button then sounds again at the first press.
        set({ audioElement: el, volume: el.volume, isMuted: el.volume === 0 });
        pollPeriod = pollIntervalOf(deps.config.getState());
        void get().fetchNowPlaying();
        pollTimer = setInterval(() => void get().fetchNowPlaying(), pollPeriod);
        stopRelay = deps.startRelay ? deps.startRelay(store) : null;
      },

      play: () => {
        if (deps.isMiniPlayer()) return;
        if (!get().audioElement) {
          get().initAudio();
          if (deferredPlay !== null) clearTimeout(deferredPlay);
          deferredPlay = setTimeout(() => {
            deferredPlay = null;
            get().play();
          }, deferredPlayMs);
          return;
        }
        if (graphRested) dropGraph();
        if (!get().audioContext) buildGraph();
        const ctx = get().audioContext;
        // A new context may start suspended; a running one is not changed by it.
        if (ctx) ctx.resume().catch(ignore);
        const url = streamUrlOf(deps.config.getState());
        log.info("[Radio] Playing stream:", url);
        set({ isLoading: true, error: null });
        const el = get().audioElement!;
        const generation = ++startGeneration;
        streamWanted = true;
        const refused = (reason: unknown): void => {
          if (generation !== startGeneration) return; // superseded by a newer start or a pause
          // A source that could not be loaded also refuses the pending play; its
          // "error" event, before or after this, ends the start with the connection text.
          if (el.error) return;
          log.error("Play error:", reason);
          clearStartLimit();
          set({ isLoading: false, error: playErrorText });
        };
        armStartLimit();
        try {
          el.src = withTimestamp(url, Date.now());
          el.load();
          Promise.resolve(el.play()).catch(refused);
        } catch (err) {
          refused(err);
        }
      },

      pause: () => {
        if (deps.isMiniPlayer()) return;
        stopStream();
        restGraph();
        // The emptied element reports no "canplay" to end a stall it was in.
        set({ isPlaying: false, isLoading: false, isBuffering: false });
      },

      togglePlay: () => {
        if (deps.isMiniPlayer()) {
          const bridge = deps.getBridge();
          if (bridge?.sendRadioCommand) bridge.sendRadioCommand("togglePlay").catch(ignore);
          return;
        }
        if (get().isPlaying) get().pause();
        else get().play();
      },

      setVolume: (level) => {
        if (deps.isMiniPlayer() || Number.isNaN(level)) return;
        const v = clamp01(level);
        const el = get().audioElement;
        if (el) el.volume = v;
        writeStoredVolume(v);
        set({ volume: v, isMuted: v === 0 });
      },

      toggleMute: () => {
        const el = get().audioElement;
        if (deps.isMiniPlayer() || !el) return;
        if (get().isMuted) {
          const raised = get().volume === 0;
          const volume = raised ? defaultVolume : get().volume;
          el.volume = volume;
          // Unmuting from 0 sets a new volume; the next start must not be silent.
          if (raised) writeStoredVolume(volume);
          set({ volume, isMuted: false });
        } else {
          el.volume = 0;
          set({ isMuted: true });
        }
      },

      cleanup: () => {
        if (deps.isMiniPlayer()) return;
        if (pollTimer !== null) clearInterval(pollTimer);
        pollTimer = null;
        stopSleepTick();
        if (deferredPlay !== null) clearTimeout(deferredPlay);
        deferredPlay = null;
        if (stopRelay) stopRelay();
        stopRelay = null;
        stopStream();
        dropGraph({ frequencyData: null });
      },

      fetchNowPlaying: async () => {
        const request = ++nowPlayingAsked;
        const config = deps.config.getState();
        // A service that takes the connection and never answers would keep one
        // open per poll until the engine's few connections to that host, which
        // the stream may share, were all held. It gets one poll period.
        const abort = new AbortController();
        const timer = setTimeout(() => abort.abort(), pollPeriod ?? pollIntervalOf(config));
        try {
          const res = await deps.fetch(nowPlayingUrlOf(config), { signal: abort.signal });
          if (!res.ok) return;
          const doc: unknown = await res.json();
          const records = mapNowPlayingDocument(doc, formatTime);
          if (request < nowPlayingShown) return;
          nowPlayingShown = request;
          set(records);
        } catch (err) {
          log.warn("Now playing fetch failed:", err);
        } finally {
          clearTimeout(timer);
        }
      },

      setSleepTimer: (minutes) => {
        if (!Number.isFinite(minutes)) return;
        stopSleepTick();
        set({
          sleepTimer: { active: true, endTime: Date.now() + minutes * 60000, remainingSeconds: Math.round(minutes * 60) },
        });
        sleepTick = setInterval(() => get().updateSleepTimer(), sleepTickMs);
      },

      cancelSleepTimer: () => {
        stopSleepTick();
        set({ sleepTimer: idleSleepTimer });
      },

      updateSleepTimer: () => {
        const { active, endTime, remainingSeconds } = get().sleepTimer;
        if (!active || endTime === null) return;
        const now = Date.now();
        let end = endTime;
        // The end is on the wall clock so that time spent in system sleep
        // counts. A clock set back (a time sync, a dual-boot machine's clock
        // put right) must not make the timer longer: it carries on from the
        // last count, one tick on, instead.
        if (remainingSeconds > 0 && Math.floor((end - now) / 1000) > remainingSeconds + 2) {
          end = now + remainingSeconds * 1000 - sleepTickMs;
        }
        const left = Math.max(0, Math.floor((end - now) / 1000));
        if (left === 0) {
          get().pause();
          get().cancelSleepTimer();
          return;
        }
        set({ sleepTimer: { active, endTime: end, remainingSeconds: left } });
      },

      toggleDnd: () => set({ dndMode: !get().dndMode }),

      getFrequencyData: () => {
        const s = get();
        const buf = s.frequencyData;
        if (!buf) return null;
        if (deps.isMiniPlayer() || !s.isPlaying) return buf;
        if (s.analyser) s.analyser.getByteFrequencyData(buf);
        else writeFallbackSpectrum(buf, Date.now() / 1000);
        return buf;
      },
    };
  });
  return store;
}
