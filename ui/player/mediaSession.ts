import type { ConfigStore } from "./configStore";
import type { Logger } from "./log";
import type { RadioStore } from "./radioStore";

// ---------------------------------------------------------------------------
// The desktop's media controls: the track on air for the system's media
// widget (MPRIS on Linux), and the media keys' Play routed through the
// player's own start.
// ---------------------------------------------------------------------------

export interface MediaArtworkLike {
  src: string;
}

export interface MediaMetadataInitLike {
  title: string;
  artist: string;
  album: string;
  artwork: MediaArtworkLike[];
}

/** The part of `navigator.mediaSession` used here. */
export interface MediaSessionLike {
  metadata: unknown;
  setActionHandler(action: "play" | "stop", handler: (() => void) | null): void;
}

export interface MediaSessionDeps {
  radio: RadioStore;
  config: ConfigStore;
  session: MediaSessionLike | null;
  /** `new MediaMetadata(init)`; throws on an artwork address it cannot parse. */
  makeMetadata(init: MediaMetadataInitLike): unknown;
  /** Stand-ins while nothing is known of the track yet. */
  fallbackTitle: string;
  fallbackArtist: string;
  log: Logger;
}

// The engine takes pictures from these schemes only; any other it drops with
// an error on the page's console, every time the track is set.
const pictureSchemes = new Set(["http:", "https:", "data:", "blob:"]);

function artworkOf(address: string): MediaArtworkLike[] {
  try {
    return pictureSchemes.has(new URL(address).protocol) ? [{ src: address }] : [];
  } catch {
    return []; // empty, relative or no address at all
  }
}

export function mediaMetadataOf(
  radio: RadioStore,
  config: ConfigStore,
  fallbacks: Pick<MediaSessionDeps, "fallbackTitle" | "fallbackArtist">,
): MediaMetadataInitLike {
  const np = radio.getState().nowPlaying;
  const station = config.getState().app?.name || fallbacks.fallbackTitle;
  return {
    title: np?.title || fallbacks.fallbackTitle,
    artist: np?.artist || fallbacks.fallbackArtist,
    album: np?.album || station,
    artwork: artworkOf(np?.artUrl ?? ""),
  };
}

/**
 * Keeps the desktop's media widget on the track on air, starts the stream
 * afresh when the media keys ask for Play, and stops it as the player's own
 * pause does when they ask for Stop (which ends the session in any case).
 *
 * Pause is left to the engine's own handling: it pauses the element and keeps
 * the session, so a later Play still reaches this page. The player's own
 * pause drops the connection, after which the engine offers no Play at all;
 * the next start is then the window's or the mini player's. A Play handled by
 * the engine itself would resume the paused element's old buffer, minutes
 * behind the broadcast, on a connection the server may long have dropped;
 * the player's own start joins the live stream.
 */
export function startMediaSession(deps: MediaSessionDeps): () => void {
  const { radio, config, session } = deps;
  if (!session) return () => {};

  let shown = "";
  const show = (): void => {
    const init = mediaMetadataOf(radio, config, deps);
    const key = JSON.stringify(init);
    if (key === shown) return;
    shown = key;
    try {
      session.metadata = deps.makeMetadata(init);
    } catch (err) {
      deps.log.warn("Media controls unavailable:", err);
    }
  };

  const play = (): void => {
    const s = radio.getState();
    if (!s.isPlaying && !s.isLoading) s.play();
  };

  try {
    session.setActionHandler("play", play);
    session.setActionHandler("stop", () => radio.getState().pause());
  } catch (err) {
    deps.log.warn("Media controls unavailable:", err);
  }
  show();
  const offRadio = radio.subscribe(show);
  const offConfig = config.subscribe(show);

  return () => {
    offRadio();
    offConfig();
    try {
      session.setActionHandler("play", null);
      session.setActionHandler("stop", null);
      session.metadata = null;
    } catch {
      // a session that refuses is gone with the page anyway
    }
  };
}
