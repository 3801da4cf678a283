import type { ElectronAPI } from "./bridge";
import { streamUrlOf, type ConfigStore } from "./configStore";
import type { Logger } from "./log";
import type { NowPlayingInfo } from "./nowPlaying";
import type { RadioState, RadioStore } from "./radioStore";
import { decodeFrame, encodeFrame } from "./frequency";

// ---------------------------------------------------------------------------
// Window sync: the main window sends its state and spectrum to the mini
// player through the host relay, and runs the commands the mini player sends.
// ---------------------------------------------------------------------------

export type RadioSnapshot = Pick<RadioState, "isPlaying" | "isLoading" | "isBuffering" | "volume" | "isMuted" | "nowPlaying">;
export type RadioCommand = "togglePlay";

export function encodeSnapshot(s: RadioSnapshot): string {
  const np = s.nowPlaying;
  return JSON.stringify({
    isPlaying: s.isPlaying,
    isLoading: s.isLoading,
    isBuffering: s.isBuffering,
    volume: s.volume,
    isMuted: s.isMuted,
    nowPlaying: np
      ? {
          title: np.title,
          artist: np.artist,
          album: np.album,
          artUrl: np.artUrl,
          isLive: np.isLive,
          listeners: np.listeners,
          stationName: np.stationName,
        }
      : null,
  });
}

function parseObject(text: unknown): Record<string, unknown> | null {
  if (typeof text !== "string") return null;
  try {
    const v: unknown = JSON.parse(text);
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function flagOf(v: unknown): boolean {
  return v === true;
}

function textOf(v: unknown): string {
  return typeof v === "string" ? v : "";
}

// The snapshot comes from the other window; keep only values a view can show.
function nowPlayingOf(v: unknown): NowPlayingInfo | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const np = v as Record<string, unknown>;
  return {
    title: textOf(np.title),
    artist: textOf(np.artist),
    album: textOf(np.album),
    artUrl: textOf(np.artUrl),
    isLive: flagOf(np.isLive),
    listeners: typeof np.listeners === "number" && Number.isFinite(np.listeners) ? np.listeners : 0,
    stationName: textOf(np.stationName),
  };
}

/** Applies a snapshot text in one store change; malformed text changes nothing. */
export function applySnapshot(store: RadioStore, text: unknown): boolean {
  const doc = parseObject(text);
  if (!doc) return false;
  store.setState({
    isPlaying: flagOf(doc.isPlaying),
    isLoading: flagOf(doc.isLoading),
    isBuffering: flagOf(doc.isBuffering),
    volume: typeof doc.volume === "number" && Number.isFinite(doc.volume) ? doc.volume : 0.7,
    isMuted: flagOf(doc.isMuted),
    nowPlaying: nowPlayingOf(doc.nowPlaying),
  });
  return true;
}

/** Applies a FrequencyFrame text: copied into a buffer of the same length, else a new buffer. */
export function applyFrame(store: RadioStore, text: unknown): boolean {
  const values = decodeFrame(text);
  if (!values) return false;
  const current = store.getState().frequencyData;
  if (current && current.length === values.length) {
    current.set(values);
    store.setState({ frequencyData: current });
  } else {
    store.setState({ frequencyData: Uint8Array.from(values) });
  }
  return true;
}

export function sendSnapshot(store: RadioStore, bridge: ElectronAPI | null): void {
  if (!bridge?.broadcastRadioState) return;
  try {
    bridge.broadcastRadioState(encodeSnapshot(store.getState()));
  } catch {
    // a lost snapshot is made good by the next change
  }
}

export function sendFrame(store: RadioStore, bridge: ElectronAPI | null): void {
  if (!bridge?.broadcastFreqData) return;
  try {
    const spectrum = store.getState().getFrequencyData();
    if (spectrum) bridge.broadcastFreqData(encodeFrame(spectrum));
  } catch {
    // a lost frame is replaced by the next one
  }
}

// ---------------------------------------------------------------------------
// Spectrum relay loop: on animation frames while the page is visible, and on
// a timer at the display rate while hidden, since a hidden page gets no
// animation frames but the mini player still wants to move.
// ---------------------------------------------------------------------------

export interface FrameScheduler {
  requestFrame(cb: (time: number) => void): number;
  cancelFrame(handle: number): void;
  setInterval(cb: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  isHidden(): boolean;
  onVisibilityChange(cb: () => void): () => void;
}

export const defaultFrameMs = 1000 / 60;

export function browserScheduler(): FrameScheduler {
  return {
    requestFrame: (cb) => requestAnimationFrame(cb),
    cancelFrame: (h) => cancelAnimationFrame(h),
    setInterval: (cb, ms) => setInterval(cb, ms),
    clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
    isHidden: () => document.visibilityState === "hidden",
    onVisibilityChange: (cb) => {
      document.addEventListener("visibilitychange", cb);
      return () => document.removeEventListener("visibilitychange", cb);
    },
  };
}

/**
 * Whether anyone wants spectrum frames while the main page is hidden. A hidden
 * page gets no animation frames, so the display-rate timer stands in for them,
 * but only a mini player has a use for them; hidden to the tray with no mini
 * player, the timer would cost a steady share of a core for nothing. A request
 * for state (which the host sends when it opens the mini player, and which the
 * mini page sends itself, also when frames stop reaching it while the stream
 * plays) turns the timer on; showing the main page turns it off again, since
 * animation frames then carry the relay. A mini player that mirrors a playing
 * stream repeats its request every `keepAliveMs`; when none has come for
 * `relayDemandMs` the timer stops, so a mini player closed by the system's own
 * close shortcut (which leaves the main window hidden, and tells its page
 * nothing) does not leave the hidden page relaying to nobody all day.
 */
export interface HiddenRelayDemand {
  wanted(): boolean;
  request(): void;
  reset(): void;
  onRequest(cb: () => void): () => void;
}

/** How often a mini player mirroring a playing stream says it still wants frames. */
export const keepAliveMs = 2000;
/** How long a hidden main page relays after the last request for state. */
export const relayDemandMs = 5000;

export function createHiddenRelayDemand(now: () => number = () => performance.now()): HiddenRelayDemand {
  let askedAt: number | null = null;
  const wanted = (): boolean => askedAt !== null && now() - askedAt < relayDemandMs;
  const listeners = new Set<() => void>();
  return {
    wanted,
    request: () => {
      const already = wanted();
      askedAt = now();
      if (!already) listeners.forEach((cb) => cb());
    },
    reset: () => {
      askedAt = null;
    },
    onRequest: (cb) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
  };
}

/** How often a visible page checks that animation frames still arrive. */
export const frameWatchdogMs = 250;

/**
 * Runs `tick` once per display frame until the returned stop is called.
 * While visible a watchdog checks that frames still come; if a page reports
 * itself visible but gets none, the display-rate timer stands in until they do.
 */
export function startFrameLoop(tick: () => void, scheduler: FrameScheduler, demand?: HiddenRelayDemand): () => void {
  let frame: number | null = null;
  let timer: unknown = null; // display-rate ticks (hidden, or frames stalled)
  let watchdog: unknown = null;
  let framesSinceCheck = 0;
  let lastFrameTime = -1;
  let frameMs = defaultFrameMs;
  let stopped = false;

  const stopTimer = (): void => {
    if (timer !== null) scheduler.clearInterval(timer);
    timer = null;
  };

  const onFrame = (time: number): void => {
    frame = null;
    if (stopped) return;
    framesSinceCheck++;
    stopTimer(); // frames are back
    // Learn the display's frame period, for the timer used while hidden.
    if (lastFrameTime >= 0) {
      const delta = time - lastFrameTime;
      if (delta > 4 && delta < 50) frameMs = frameMs * 0.9 + delta * 0.1;
    }
    lastFrameTime = time;
    tick();
    if (!stopped && frame === null && watchdog !== null) frame = scheduler.requestFrame(onFrame);
  };

  // Hidden, the timer runs only while someone asks for the frames.
  const hiddenTick = (): void => {
    if (demand && !demand.wanted()) {
      stopTimer();
      return;
    }
    tick();
  };

  const checkFrames = (): void => {
    if (framesSinceCheck === 0 && timer === null) timer = scheduler.setInterval(tick, frameMs);
    framesSinceCheck = 0;
  };

  const schedule = (): void => {
    if (frame !== null) scheduler.cancelFrame(frame);
    if (watchdog !== null) scheduler.clearInterval(watchdog);
    frame = null;
    watchdog = null;
    stopTimer();
    lastFrameTime = -1;
    framesSinceCheck = 0;
    if (stopped) return;
    if (scheduler.isHidden()) {
      if (!demand || demand.wanted()) timer = scheduler.setInterval(hiddenTick, frameMs);
    } else {
      demand?.reset();
      watchdog = scheduler.setInterval(checkFrames, frameWatchdogMs);
      frame = scheduler.requestFrame(onFrame);
    }
  };

  const unsubscribe = scheduler.onVisibilityChange(schedule);
  const unsubscribeDemand = demand?.onRequest(() => {
    if (scheduler.isHidden()) schedule();
  });
  schedule();
  return () => {
    stopped = true;
    unsubscribe();
    unsubscribeDemand?.();
    schedule();
  };
}

export function startSpectrumRelay(
  store: RadioStore,
  getBridge: () => ElectronAPI | null,
  scheduler: FrameScheduler,
  demand?: HiddenRelayDemand,
): () => void {
  return startFrameLoop(() => sendFrame(store, getBridge()), scheduler, demand);
}

// ---------------------------------------------------------------------------
// Start-up and teardown of the UI root in each window.
// ---------------------------------------------------------------------------

export interface MainWindowDeps {
  radio: RadioStore;
  config: ConfigStore;
  getBridge(): ElectronAPI | null;
  log: Logger;
  /** Told of every request for state, so a hidden page relays for the mini player. */
  relayDemand?: HiddenRelayDemand;
}

export function startMainWindow({ radio, config, getBridge, log, relayDemand }: MainWindowDeps): () => void {
  const bridge = getBridge();
  void config
    .getState()
    .init()
    .then(() => {
      const c = config.getState();
      // The stream the engine will play: a remote address it cannot use falls back to the built-in one.
      log.info("[App] Remote config — source:", c.source, "| stream:", streamUrlOf(c));
    });
  radio.getState().initAudio();
  const unsubscribe = radio.subscribe(() => sendSnapshot(radio, getBridge()));
  let stopped = false;
  if (bridge) {
    void bridge.onRadioExecute((cmd) => {
      if (cmd === "togglePlay") radio.getState().togglePlay();
    });
    // A mini player may already be open: the host reloads this page after its
    // renderer crashed. It asks on its own only while it shows a playing stream,
    // so a start it showed as under way would stay on screen; one snapshot at
    // start sets it right.
    void bridge
      .onRadioRequestState(() => {
        relayDemand?.request();
        sendSnapshot(radio, getBridge());
      })
      .then(() => {
        if (!stopped) sendSnapshot(radio, getBridge());
      });
  }
  return () => {
    stopped = true;
    radio.getState().cleanup();
    unsubscribe();
    bridge?.offRadioListeners();
    bridge?.offFreqData();
  };
}

export interface MiniWindowDeps {
  radio: RadioStore;
  getBridge(): ElectronAPI | null;
}

/** How long a playing mini player goes without a spectrum before it asks again. */
export const frameStallMs = 500;

export function startMiniWindow({ radio, getBridge }: MiniWindowDeps): () => void {
  const bridge = getBridge();
  if (!bridge) return () => {};
  let torndown = false;
  let framesSeen = 0;
  const registered = Promise.all([
    bridge.onRadioState((text) => applySnapshot(radio, text)),
    bridge.onFreqData((text) => {
      framesSeen++;
      applyFrame(radio, text);
    }),
  ]);
  const ask = () => bridge.requestRadioState().catch(() => {});
  // Ask only once both listeners are in place, so the answer is not lost.
  void registered.then(() => {
    if (!torndown) ask();
  });
  // A hidden main page relays only while requests come (see HiddenRelayDemand):
  // a playing mini player repeats its request now and then, and asks at once
  // when the spectrum stops (the main window was shown and hidden again while
  // this window stayed open).
  let sinceAsked = 0;
  const stallWatch = setInterval(() => {
    const playing = radio.getState().isPlaying;
    sinceAsked = playing ? sinceAsked + frameStallMs : 0;
    if (playing && (framesSeen === 0 || sinceAsked >= keepAliveMs)) {
      ask();
      sinceAsked = 0;
    }
    framesSeen = 0;
  }, frameStallMs);
  return () => {
    torndown = true;
    clearInterval(stallWatch);
    bridge.offRadioListeners();
    bridge.offFreqData();
  };
}
