// The player core's public surface. The bridge module is imported first so
// electronAPI exists on the page before any store is made.
import { getBridge, installBridge } from "./bridge";
import { createConfigStore, defaultConfigDeps } from "./configStore";
import { consoleLogger } from "./log";
import { startMediaSession, type MediaSessionLike } from "./mediaSession";
import { createRadioStore, type AudioContextLike, type AudioLike, type RadioDeps } from "./radioStore";
import { productName, productTagline } from "./station";
import {
  browserScheduler,
  createHiddenRelayDemand,
  startMainWindow as startMain,
  startMiniWindow as startMini,
  startSpectrumRelay,
} from "./sync";

export * from "./bridge";
export * from "./station";
export * from "./configStore";
export * from "./nowPlaying";
export * from "./radioStore";
export * from "./mediaSession";
export * from "./frequency";
export * from "./drawings";
export * from "./sync";
export * from "./useStore";
export type { Logger } from "./log";

/** Whether this page is the mini player; asked afresh at each use. */
export function isMiniPlayer(): boolean {
  return typeof location !== "undefined" && location.hash.startsWith("#/mini");
}

installBridge();

export const configStore = createConfigStore(defaultConfigDeps(getBridge));

// Shared by the spectrum relay and the main window's request handler.
const hiddenRelayDemand = createHiddenRelayDemand();

function browserRadioDeps(): RadioDeps {
  return {
    config: configStore,
    getBridge,
    isMiniPlayer,
    createAudio: () => new Audio() as AudioLike,
    createAudioContext: () => {
      const Ctor =
        globalThis.AudioContext ??
        (globalThis as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
      if (!Ctor) throw new Error("AudioContext is not available");
      return new Ctor() as unknown as AudioContextLike;
    },
    storage: () => (typeof localStorage !== "undefined" ? localStorage : null),
    fetch: (url, init) => fetch(url, init),
    log: consoleLogger,
    startRelay: (store) => startSpectrumRelay(store, getBridge, browserScheduler(), hiddenRelayDemand),
  };
}

/** The page's player store. */
export const radioStore = createRadioStore(browserRadioDeps());

/** The engine's media session, where the page has one and can describe a track. */
function browserMediaSession(): MediaSessionLike | null {
  if (typeof navigator === "undefined" || !navigator.mediaSession || typeof MediaMetadata === "undefined") return null;
  return navigator.mediaSession as unknown as MediaSessionLike;
}

/** Main window start-up after the first drawing; returns the teardown. */
export function startMainWindow(): () => void {
  const stopMain = startMain({ radio: radioStore, config: configStore, getBridge, log: consoleLogger, relayDemand: hiddenRelayDemand });
  const stopMediaSession = startMediaSession({
    radio: radioStore,
    config: configStore,
    session: browserMediaSession(),
    makeMetadata: (init) => new MediaMetadata(init),
    fallbackTitle: productName,
    fallbackArtist: productTagline,
    log: consoleLogger,
  });
  return () => {
    stopMediaSession();
    stopMain();
  };
}

/** Mini window start-up; returns the teardown. */
export function startMiniWindow(): () => void {
  return startMini({ radio: radioStore, getBridge });
}

/** The page's spectrum buffer, refreshed for this frame (null when there is none). */
export function getFrequencyData(): Uint8Array | null {
  return radioStore.getState().getFrequencyData();
}
