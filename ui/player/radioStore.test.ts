import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { playErrorText, startLimitMs, streamErrorText, withTimestamp } from "./radioStore";
import { defaultStationConfig } from "./station";
import { flush } from "./__fixtures__/fakes";
import { makeEngine } from "./__fixtures__/engine";

const T0 = Date.UTC(2026, 2, 12, 20, 15, 30);
const stream = defaultStationConfig.stream.primary;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

const flags = (e: ReturnType<typeof makeEngine>) => {
  const { isPlaying, isLoading, isBuffering, error } = e.s();
  return { isPlaying, isLoading, isBuffering, error };
};

describe("initAudio", () => {
  it("makes one quiet, credential-free element, polls at once and every 15 s, starts the relay", async () => {
    const e = makeEngine({ stored: { ilvo_volume: "0.35" } });
    e.s().initAudio();
    e.s().initAudio();
    expect(e.audios).toHaveLength(1);
    expect(e.audio()).toMatchObject({ preload: "none", crossOrigin: "anonymous", volume: 0.35, loads: 0 });
    expect(e.s().volume).toBe(0.35);
    expect(e.requests).toEqual([defaultStationConfig.api.nowPlaying]);
    vi.advanceTimersByTime(14999);
    expect(e.requests).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(e.requests).toHaveLength(2);
    expect(e.relay()).toEqual({ starts: 1, stops: 0 });
  });

  it.each([
    [undefined, 0.7],
    ["abc", 0.7],
    ["", 0.7],
    ["0", 0],
    ["1", 1],
    ["3", 1],
    ["-1", 0],
  ])("stored volume %j starts at %d", (stored, expected) => {
    const e = makeEngine({ stored: stored === undefined ? {} : { ilvo_volume: stored } });
    e.s().initAudio();
    expect(e.s().volume).toBe(expected);
    expect(e.audio().volume).toBe(expected);
    expect(e.s().isMuted).toBe(expected === 0);
  });

  it("a volume stored at 0 sounds again at the first press of the speaker", () => {
    const e = makeEngine({ stored: { ilvo_volume: "0" } });
    e.s().initAudio();
    e.s().toggleMute();
    expect(e.s()).toMatchObject({ isMuted: false, volume: 0.7 });
    expect(e.audio().volume).toBe(0.7);
  });

  it("reads the poll period once: a remote interval arriving later changes nothing", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.config.setState({ app: { ...defaultStationConfig.app, nowPlayingInterval: 5000 } });
    vi.advanceTimersByTime(15000);
    expect(e.requests).toHaveLength(2);
  });

  it("survives a local storage that refuses access", () => {
    const e = makeEngine({ storageFails: true });
    e.s().initAudio();
    expect(e.s().volume).toBe(0.7);
    expect(() => e.s().setVolume(0.5)).not.toThrow();
    expect(e.s().volume).toBe(0.5);
  });
});

describe("playback states", () => {
  it("walks stopped → starting → playing → buffering → playing → stopped", async () => {
    const e = makeEngine();
    e.s().initAudio();
    const el = e.audio();
    e.s().play();
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: true, isBuffering: false, error: null });
    expect(el.src).toBe(`${stream}?ts=${T0}`);
    expect(el.loads).toBe(1);
    expect(e.contexts[0].resumes).toBe(1);
    expect(e.log.text("info")).toContain(`[Radio] Playing stream: ${stream}`);
    el.emit("playing");
    expect(flags(e)).toEqual({ isPlaying: true, isLoading: false, isBuffering: false, error: null });
    el.emit("waiting");
    expect(flags(e)).toMatchObject({ isPlaying: true, isBuffering: true });
    el.emit("canplay");
    expect(flags(e)).toMatchObject({ isPlaying: true, isBuffering: false });
    e.s().pause();
    el.emit("pause");
    expect(el.src).toBe("");
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: null });
  });

  it("an element error stops with the connection text; emptying the source on pause does not", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    e.audio().emit("error");
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: streamErrorText });
    e.s().play();
    e.s().pause();
    e.audio().emit("error"); // what a browser reports for src = ""
    expect(e.s().error).toBeNull();
  });

  it("a stopped player is never left buffering: a stall ends with an error, a pause or a pause from outside", () => {
    const e = makeEngine();
    e.s().initAudio();
    const outsidePause = () => {
      e.audio().pause(); // the desktop's media keys, through the engine
      e.audio().emit("pause");
    };
    for (const stop of [() => e.audio().emit("error"), () => e.s().pause(), outsidePause]) {
      e.s().play();
      e.audio().emit("playing");
      e.audio().emit("waiting");
      expect(flags(e)).toMatchObject({ isPlaying: true, isBuffering: true });
      stop();
      expect(flags(e)).toMatchObject({ isPlaying: false, isLoading: false, isBuffering: false });
    }
  });

  it("a pause from outside during a start ends it without an error, and the next start plays", async () => {
    const e = makeEngine();
    e.s().initAudio();
    const el = e.audio();
    el.playOutcome = { kind: "pending" };
    e.s().play();
    el.pause();
    el.emit("pause");
    el.pendingPlays[0].reject(new DOMException("interrupted by a call to pause()", "AbortError"));
    await flush();
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: null });
    expect(e.log.text("error")).toEqual([]);
    e.state.playOutcome = { kind: "resolve" };
    e.s().play();
    expect(e.s().isLoading).toBe(true);
    const next = e.audio();
    expect(next).not.toBe(el);
    expect(next.plays).toEqual([`${stream}?ts=${T0}`]);
    el.emit("playing"); // the let-go element has no say
    expect(flags(e)).toMatchObject({ isPlaying: false, isLoading: true });
    next.emit("playing");
    expect(flags(e)).toMatchObject({ isPlaying: true, isLoading: false });
  });

  it("a refused start logs and stops with the play text", async () => {
    const e = makeEngine();
    e.s().initAudio();
    e.audio().playOutcome = { kind: "reject", reason: new DOMException("denied", "NotAllowedError") };
    e.s().play();
    await flush();
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: playErrorText });
    expect(e.log.text("error")).toEqual(["Play error: NotAllowedError: denied"]);
  });

  it("a stream that cannot be loaded ends with the connection text, whichever of its two reports comes first", async () => {
    for (const errorFirst of [true, false]) {
      const e = makeEngine();
      e.s().initAudio();
      const el = e.audio();
      el.playOutcome = { kind: "pending" };
      e.s().play();
      el.error = { code: 4 }; // MEDIA_ERR_SRC_NOT_SUPPORTED, set before either report
      const refuse = () => el.pendingPlays.shift()!.reject(new DOMException("no supported source", "NotSupportedError"));
      if (errorFirst) el.emit("error");
      refuse();
      await flush();
      if (!errorFirst) el.emit("error");
      expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: streamErrorText });
      expect(e.log.text("error")).toEqual([]);

      // The next start loads afresh: a refusal of its own is a play error again.
      e.state.playOutcome = { kind: "reject", reason: new DOMException("denied", "NotAllowedError") };
      e.s().play();
      await flush();
      expect(flags(e)).toMatchObject({ isLoading: false, error: playErrorText });
      expect(e.log.text("error")).toEqual(["Play error: NotAllowedError: denied"]);
    }
  });

  it("togglePlay while starting restarts with a new ?ts=, and the abandoned start's refusal is not an error", async () => {
    const e = makeEngine();
    e.s().initAudio();
    const el = e.audio();
    el.playOutcome = { kind: "pending" };
    e.s().togglePlay();
    vi.advanceTimersByTime(1000);
    e.s().togglePlay();
    expect(el.plays).toEqual([`${stream}?ts=${T0}`, `${stream}?ts=${T0 + 1000}`]);
    el.pendingPlays[0].reject(new DOMException("interrupted by a new load request", "AbortError"));
    await flush();
    expect(flags(e)).toMatchObject({ isLoading: true, error: null });
    expect(e.log.text("error")).toEqual([]);
    e.s().pause();
    el.pendingPlays[1].reject(new DOMException("interrupted by pause", "AbortError"));
    await flush();
    expect(flags(e)).toMatchObject({ isLoading: false, error: null });
  });

  it("a start that gets no data for 30 s is given up like a dropped connection; each new start gets its own 30 s", () => {
    const e = makeEngine();
    e.state.playOutcome = { kind: "pending" }; // the server took the connection and sends nothing
    e.s().initAudio();
    const el = e.audio();
    e.s().play();
    vi.advanceTimersByTime(20000);
    e.s().togglePlay(); // a restart while starting
    vi.advanceTimersByTime(startLimitMs - 1);
    expect(flags(e)).toMatchObject({ isLoading: true, error: null });
    vi.advanceTimersByTime(1);
    expect(flags(e)).toEqual({ isPlaying: false, isLoading: false, isBuffering: false, error: streamErrorText });
    expect(el.src).toBe("");
    expect(e.contexts[0].state).toBe("suspended");
    expect(e.log.text("warn")).toEqual(["[Radio] No audio after 30 s, giving up the start"]);
    el.emit("error"); // what emptying the source reports
    expect(e.s().error).toBe(streamErrorText);

    // A start that plays, errors or is paused in time is left alone afterwards.
    for (const end of [() => e.audio().emit("playing"), () => e.audio().emit("error"), () => e.s().pause()]) {
      e.s().play();
      vi.advanceTimersByTime(5000);
      end();
      const after = flags(e);
      vi.advanceTimersByTime(2 * startLimitMs);
      expect(flags(e)).toEqual(after);
    }
    expect(e.log.text("warn")).toHaveLength(1);

    // A slow start that keeps receiving data is not cut off; once the data stops, it is.
    e.s().play();
    for (let i = 0; i < 6; i++) {
      vi.advanceTimersByTime(20000);
      e.audio().emit("progress");
    }
    expect(flags(e)).toMatchObject({ isLoading: true, error: null });
    vi.advanceTimersByTime(startLimitMs);
    expect(flags(e)).toMatchObject({ isLoading: false, error: streamErrorText });
  });

  it("play before initAudio starts the engine at once and plays 150 ms later", () => {
    const e = makeEngine();
    e.s().play();
    expect(e.audios).toHaveLength(1);
    expect(e.requests).toHaveLength(1);
    expect(e.audio().plays).toEqual([]);
    vi.advanceTimersByTime(149);
    expect(e.audio().plays).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(e.audio().plays).toEqual([`${stream}?ts=${T0 + 150}`]);
  });

  it("plays the remote primary when it is usable, else the built-in one", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.config.setState({ stream: { primary: "", fallback: "" } });
    e.s().play();
    expect(e.audio().src).toBe(`${stream}?ts=${T0}`);
    e.config.setState({ stream: { primary: "https://radio.example/listen/ilvo-fm/radio.mp3", fallback: "" } });
    e.s().play();
    expect(e.audio().src).toBe(`https://radio.example/listen/ilvo-fm/radio.mp3?ts=${T0}`);
    expect(withTimestamp("https://r.example/s?type=http", 5)).toBe("https://r.example/s?type=http&ts=5");
  });
});

describe("audio graph", () => {
  it("is built once on the first play: analyser 256 / 0.8 between source and output", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    e.s().play();
    expect(e.contexts).toHaveLength(1);
    const ctx = e.contexts[0];
    expect(ctx.analyser).toMatchObject({ fftSize: 256, smoothingTimeConstant: 0.8 });
    expect(ctx.sources).toHaveLength(1);
    expect(ctx.sources[0].element).toBe(e.audio());
    expect(ctx.sources[0].connectedTo).toEqual([ctx.analyser]);
    expect(ctx.analyser.connectedTo).toEqual([ctx.destination]);
    expect(e.s().frequencyData).toHaveLength(128);
    expect(e.s().analyser).toBe(ctx.analyser);
  });

  it("without Web Audio playback still works on a 128-entry zero buffer, and the next play tries again", () => {
    const e = makeEngine({ webAudio: false });
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    expect(e.s()).toMatchObject({ isPlaying: true, analyser: null, audioContext: null });
    expect(e.s().frequencyData).toEqual(new Uint8Array(128));
    expect(e.log.text("warn")).toEqual(["Web Audio API unavailable, using fallback animation: ReferenceError: AudioContext is not defined"]);
    e.state.webAudio = true;
    e.s().play();
    expect(e.contexts).toHaveLength(1);
    expect(e.s().analyser).not.toBeNull();
  });

  it.each([
    ["takes hold at once", false],
    ["is still pending when play comes", true],
  ])("rests while stopped, and the next play starts on a new graph, when the rest %s", (_name, lags) => {
    const e = makeEngine({ stored: { ilvo_volume: "0.4" } });
    e.s().initAudio();
    e.s().play();
    const [ctx, el] = [e.contexts[0], e.audio()];
    el.emit("playing");
    const spectrum = e.s().frequencyData;
    ctx.suspendLags = lags;
    e.s().pause();
    expect(ctx.suspends).toBe(1);
    expect(ctx.state).toBe(lags ? "running" : "suspended");
    expect(e.s().frequencyData).toBe(spectrum); // frozen while stopped

    e.s().play();
    expect(ctx.state).toBe("closed");
    expect(e.contexts).toHaveLength(2);
    const next = e.contexts[1];
    expect(next.state).toBe("running");
    // The old element stays bound to the closed graph: a new one, as loud, plays.
    expect(el.src).toBe("");
    expect(e.audio()).not.toBe(el);
    expect(e.audio().volume).toBe(0.4);
    expect(e.audio().src.startsWith(stream)).toBe(true);
    expect(next.sources.map((s) => s.element)).toEqual([e.audio()]);
    expect(next.sources[0].connectedTo).toEqual([next.analyser]);
    expect(e.s().frequencyData).toBe(spectrum); // kept until the new sound moves it

    // Playing on without a pause keeps its graph.
    e.audio().emit("playing");
    e.s().play();
    expect(e.contexts).toHaveLength(2);
    e.s().cleanup();
    e.s().pause(); // a closed graph is left alone
    expect(next.suspends).toBe(0);
  });

  it("starts on a new graph when the old one never wakes: the only output went away during the pause", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    const ctx = e.contexts[0];
    e.s().pause();
    ctx.stuck = true; // suspended for good, whatever resume() is asked
    e.s().play();
    e.audio().emit("playing");
    expect(e.contexts).toHaveLength(2);
    expect(e.contexts[1].state).toBe("running");
    expect(e.s().analyser).toBe(e.contexts[1].analyser);
  });

  it("rests too when the stream drops, and the next play starts on a new graph", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    const ctx = e.contexts[0];
    e.audio().emit("error");
    expect(ctx.state).toBe("suspended");
    e.s().play();
    expect(ctx.state).toBe("closed");
    expect(e.contexts[1].state).toBe("running");
  });

  it("rests when something outside the player pauses the element, which keeps its source; a pause a new start has overtaken does not", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    const el = e.audio();
    el.emit("playing");
    const ctx = e.contexts[0];
    const source = el.src;
    el.pause(); // the desktop's media keys, through the engine
    el.emit("pause");
    expect(e.s().isPlaying).toBe(false);
    expect(ctx.state).toBe("suspended");
    expect(el.src).toBe(source);

    e.s().play();
    const el2 = e.audio();
    el2.emit("playing");
    el2.pause(); // the engine pauses again from outside...
    e.s().play(); // ...and the listener starts anew before the element reports it
    el2.emit("pause");
    expect(e.contexts.at(-1)!.state).toBe("running");
    expect(flags(e)).toMatchObject({ isLoading: true });

    // The server ends the stream cleanly: the element plays out and ends.
    const el3 = e.audio();
    el3.emit("playing");
    el3.emit("waiting");
    el3.ended = true;
    el3.paused = true;
    el3.emit("pause");
    el3.emit("ended");
    expect(flags(e)).toMatchObject({ isPlaying: false, isBuffering: false });
    expect(e.contexts.at(-1)!.state).toBe("suspended");
  });
});

describe("volume and mute", () => {
  it.each([
    [1.7, 1, "1", false],
    [-0.2, 0, "0", true],
    [0.35, 0.35, "0.35", false],
    [0, 0, "0", true],
  ])("setVolume(%d) sets %d, stores %j, muted %s", (level, volume, stored, muted) => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().setVolume(level);
    expect(e.audio().volume).toBe(volume);
    expect(e.storage.getItem("ilvo_volume")).toBe(stored);
    expect(e.s()).toMatchObject({ volume, isMuted: muted });
  });

  it("stores the volume even before an element exists; NaN changes nothing", () => {
    const e = makeEngine();
    e.s().setVolume(0.25);
    e.s().setVolume(Number.NaN);
    expect(e.storage.getItem("ilvo_volume")).toBe("0.25");
    expect(e.s().volume).toBe(0.25);
  });

  it("volume 0 then toggleMute brings the output back at 0.7", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().setVolume(0);
    e.s().toggleMute();
    expect(e.audio().volume).toBe(0.7);
    expect(e.s()).toMatchObject({ volume: 0.7, isMuted: false });
    // The new volume is kept, or the next start would be silent again.
    expect(e.storage.getItem("ilvo_volume")).toBe("0.7");
  });

  it("toggleMute twice at 0.4 keeps the volume and restores the output", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().setVolume(0.4);
    e.s().toggleMute();
    expect(e.audio().volume).toBe(0);
    expect(e.s()).toMatchObject({ volume: 0.4, isMuted: true });
    e.s().toggleMute();
    expect(e.audio().volume).toBe(0.4);
    expect(e.s()).toMatchObject({ volume: 0.4, isMuted: false });
    expect(e.storage.getItem("ilvo_volume")).toBe("0.4");
  });

  it("toggleMute without an element does nothing", () => {
    const e = makeEngine();
    e.s().toggleMute();
    expect(e.s().isMuted).toBe(false);
  });
});

describe("cleanup", () => {
  it("stops poll, tick and relay, releases the graph and keeps the element", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    e.s().setSleepTimer(5);
    const el = e.audio();
    e.s().cleanup();
    const timer = e.s().sleepTimer;
    vi.advanceTimersByTime(10 * 60000);
    expect(e.requests).toHaveLength(1);
    expect(e.s().sleepTimer).toBe(timer);
    expect(e.contexts[0].closes).toBe(1);
    expect(e.contexts[0].sources[0].disconnected).toBe(true);
    expect(e.s()).toMatchObject({ audioElement: el, audioContext: null, analyser: null, frequencyData: null });
    expect(el.src).toBe("");
    expect(e.s().getFrequencyData()).toBeNull();
    expect(e.relay().stops).toBe(1);
  });

  it("a play after cleanup feeds a fresh element into the new graph", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().setVolume(0.3);
    e.s().play();
    e.s().cleanup();
    e.s().play();
    expect(e.audios).toHaveLength(2);
    expect(e.contexts[1].sources[0].element).toBe(e.audios[1]);
    expect(e.audios[1]).toMatchObject({ volume: 0.3, preload: "none", crossOrigin: "anonymous" });
    expect(e.s().audioElement).toBe(e.audios[1]);
    e.audios[0].emit("error"); // the old element is no longer ours
    expect(e.s().error).toBeNull();
  });
});

describe("in the mini player", () => {
  it("does nothing but forward togglePlay to the main window", async () => {
    const e = makeEngine({ mini: true, stored: { ilvo_volume: "0.2" } });
    const before = e.s();
    e.s().initAudio();
    e.s().play();
    e.s().pause();
    e.s().setVolume(0.9);
    e.s().toggleMute();
    e.s().cleanup();
    vi.advanceTimersByTime(1000);
    expect(e.audios).toHaveLength(0);
    expect(e.requests).toHaveLength(0);
    expect(e.storage.getItem("ilvo_volume")).toBe("0.2");
    expect(e.s()).toBe(before);
    e.s().togglePlay();
    expect(e.host.called("relay_radio_command")).toEqual([{ cmd: "relay_radio_command", args: { cmd: "togglePlay" } }]);
  });
});

describe("getFrequencyData", () => {
  it("gives nothing without a buffer, the analyser while playing, the frozen buffer when stopped", () => {
    const e = makeEngine();
    expect(e.s().getFrequencyData()).toBeNull();
    e.s().initAudio();
    e.s().play();
    const buf = e.s().frequencyData!;
    expect(e.s().getFrequencyData()).toEqual(new Uint8Array(128)); // starting: not yet playing
    e.audio().emit("playing");
    const live = e.s().getFrequencyData();
    expect(live).toBe(buf);
    expect(Array.from(live!.slice(0, 3))).toEqual([1, 3, 5]);
    e.s().pause();
    e.audio().emit("pause");
    expect(Array.from(e.s().getFrequencyData()!.slice(0, 3))).toEqual([1, 3, 5]);
    expect(e.contexts[0].analyser.reads).toBe(1);
  });

  it("animates the fallback while playing without an analyser, and gives the mirror as is in the mini player", () => {
    const e = makeEngine({ webAudio: false });
    e.s().initAudio();
    e.s().play();
    e.audio().emit("playing");
    vi.setSystemTime(0);
    expect(Array.from(e.s().getFrequencyData()!).filter((_, i) => [0, 1, 64, 127].includes(i))).toEqual([110, 102, 159, 107]);
    const mini = makeEngine({ mini: true });
    const relayed = new Uint8Array([9, 8, 7]);
    mini.store.setState({ frequencyData: relayed, isPlaying: true });
    expect(mini.s().getFrequencyData()).toBe(relayed);
    expect(Array.from(relayed)).toEqual([9, 8, 7]);
  });
});
