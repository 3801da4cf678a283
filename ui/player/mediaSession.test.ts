import { describe, expect, it } from "vitest";
import { startMediaSession, type MediaMetadataInitLike, type MediaSessionLike } from "./mediaSession";
import { makeEngine } from "./__fixtures__/engine";

const track = { title: "Slow River", artist: "Mira Oss", album: "", artUrl: "https://radio.example/art/1.png", isLive: true, listeners: 3, stationName: "Ilvo FM" };

/** A media session that keeps what the page gives it, and refuses pictures the engine would drop. */
class FakeSession implements MediaSessionLike {
  metadata: unknown = null;
  handlers = new Map<string, () => void>();
  made: MediaMetadataInitLike[] = [];
  setActionHandler(action: string, handler: (() => void) | null): void {
    if (handler) this.handlers.set(action, handler);
    else this.handlers.delete(action);
  }
  makeMetadata = (init: MediaMetadataInitLike): unknown => {
    for (const a of init.artwork) {
      if (!["http:", "https:", "data:", "blob:"].includes(new URL(a.src).protocol)) throw new Error(`picture dropped: ${a.src}`);
    }
    this.made.push(init);
    return { ...init };
  };
}

function setUp() {
  const engine = makeEngine();
  const session = new FakeSession();
  const stop = startMediaSession({
    radio: engine.store,
    config: engine.config,
    session,
    makeMetadata: session.makeMetadata,
    fallbackTitle: "Ilvo FM",
    fallbackArtist: "Lunvar",
    log: engine.log,
  });
  return { engine, session, stop };
}

describe("media controls", () => {
  it("show the station until a track is known, then the track on air, made anew only when it changes", () => {
    const { engine, session } = setUp();
    expect(session.metadata).toEqual({ title: "Ilvo FM", artist: "Lunvar", album: "Ilvo FM", artwork: [] });

    engine.store.setState({ nowPlaying: track });
    expect(session.metadata).toEqual({ title: "Slow River", artist: "Mira Oss", album: "Ilvo FM", artwork: [{ src: track.artUrl }] });

    // The sleep timer's tick, buffering reports and the like change nothing shown.
    engine.store.setState({ isBuffering: true });
    engine.store.setState({ nowPlaying: { ...track, listeners: 4 } });
    expect(session.made).toHaveLength(2);

    engine.store.setState({ nowPlaying: { ...track, title: "Cedar Smoke", album: "Ten Stones", artUrl: "" } });
    expect(session.metadata).toMatchObject({ title: "Cedar Smoke", album: "Ten Stones", artwork: [] });
  });

  it.each([
    ["cannot be parsed", "http://[broken"],
    ["is relative", "/art/1.png"],
    ["has a scheme the engine drops", "ilvo://app/assets/icon.png"],
  ])("show a track whose picture address %s without its picture", (_name, artUrl) => {
    const { engine, session } = setUp();
    engine.store.setState({ nowPlaying: { ...track, artUrl } });
    expect(session.metadata).toEqual({ title: "Slow River", artist: "Mira Oss", album: "Ilvo FM", artwork: [] });
    expect(engine.log.text("warn")).toEqual([]);
  });

  it("answer Play after a media-key pause by joining the live stream anew, ignore it while starting or playing, and stop on Stop", () => {
    const { engine, session } = setUp();
    const s = engine.s;
    s().initAudio();
    s().play();
    const el = engine.audio();
    el.emit("playing");
    expect(el.loads).toBe(1);

    // The engine pauses the element itself: the player shows it stopped, the graph at rest.
    el.pause();
    el.emit("pause");
    expect(s().isPlaying).toBe(false);
    expect(engine.contexts[0].state).toBe("suspended");

    // A new start, on a new graph and element: the old ones are let go.
    session.handlers.get("play")!();
    expect(s().isLoading).toBe(true);
    const next = engine.audio();
    expect(next).not.toBe(el);
    expect(el.src).toBe("");
    expect(next.loads).toBe(1);
    expect(engine.contexts.map((c) => c.state)).toEqual(["closed", "running"]);

    session.handlers.get("play")!(); // still starting
    next.emit("playing");
    session.handlers.get("play")!(); // playing
    expect(next.loads).toBe(1);
    expect(engine.audios).toHaveLength(2);

    // Stop drops the connection and rests the graph, as the player's own pause.
    session.handlers.get("stop")!();
    expect(s()).toMatchObject({ isPlaying: false, isLoading: false });
    expect(next.src).toBe("");
    expect(engine.contexts[1].state).toBe("suspended");
  });

  it("let go of the session at teardown, and do nothing where the page has none", () => {
    const { session, stop } = setUp();
    stop();
    expect(session.metadata).toBeNull();
    expect(session.handlers.size).toBe(0);

    const engine = makeEngine();
    const none = startMediaSession({
      radio: engine.store,
      config: engine.config,
      session: null,
      makeMetadata: () => ({}),
      fallbackTitle: "",
      fallbackArtist: "",
      log: engine.log,
    });
    expect(() => none()).not.toThrow();
  });
});
