import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  applyFrame,
  applySnapshot,
  createHiddenRelayDemand,
  encodeSnapshot,
  frameStallMs,
  frameWatchdogMs,
  startFrameLoop,
  startMainWindow,
  startMiniWindow,
  startSpectrumRelay,
  type FrameScheduler,
} from "./sync";
import { FakeHost, RelayHub, flush, jsonResponse } from "./__fixtures__/fakes";
import { makeEngine } from "./__fixtures__/engine";
import { defaultStationConfig } from "./station";

const nowPlaying = { title: "Slow River", artist: "Mira Oss", album: "Ten Stones", artUrl: "", isLive: false, listeners: 12, stationName: "Ilvo FM" };

/** A scheduler whose frames and timers the test fires by hand. */
class ManualScheduler implements FrameScheduler {
  hidden = false;
  frames = new Map<number, (t: number) => void>();
  intervals = new Map<number, { cb: () => void; ms: number }>();
  private next = 1;
  private visibility = new Set<() => void>();
  requestFrame(cb: (t: number) => void): number {
    this.frames.set(this.next, cb);
    return this.next++;
  }
  cancelFrame(h: number): void {
    this.frames.delete(h);
  }
  setInterval(cb: () => void, ms: number): unknown {
    this.intervals.set(this.next, { cb, ms });
    return this.next++;
  }
  clearInterval(h: unknown): void {
    this.intervals.delete(h as number);
  }
  isHidden(): boolean {
    return this.hidden;
  }
  onVisibilityChange(cb: () => void): () => void {
    this.visibility.add(cb);
    return () => this.visibility.delete(cb);
  }
  setHidden(hidden: boolean): void {
    this.hidden = hidden;
    this.visibility.forEach((cb) => cb());
  }
  frame(t: number): void {
    const pending = [...this.frames.values()];
    this.frames.clear();
    pending.forEach((cb) => cb(t));
  }
  tickIntervals(): void {
    [...this.intervals.values()].forEach((i) => i.cb());
  }
}

function twoWindows() {
  const hub = new RelayHub();
  const scheduler = new ManualScheduler();
  const main = makeEngine({
    host: new FakeHost(hub),
    answer: () => jsonResponse({ now_playing: { song: { title: "Slow River", artist: "Mira Oss", album: "Ten Stones" } }, listeners: { current: 12 } }),
    startRelay: (store) => startSpectrumRelay(store, () => main.bridge, scheduler),
  });
  const mini = makeEngine({ host: new FakeHost(hub), mini: true });
  return { hub, scheduler, main, mini };
}

function startBoth(w: ReturnType<typeof twoWindows>) {
  const stopMain = startMainWindow({ radio: w.main.store, config: w.main.config, getBridge: () => w.main.bridge, log: w.main.log });
  const stopMini = startMiniWindow({ radio: w.mini.store, getBridge: () => w.mini.bridge });
  return { stopMain, stopMini };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("snapshots", () => {
  it("write the six members in order", () => {
    expect(encodeSnapshot({ isPlaying: true, isLoading: false, isBuffering: false, volume: 0.35, isMuted: false, nowPlaying })).toBe(
      '{"isPlaying":true,"isLoading":false,"isBuffering":false,"volume":0.35,"isMuted":false,' +
        '"nowPlaying":{"title":"Slow River","artist":"Mira Oss","album":"Ten Stones","artUrl":"","isLive":false,"listeners":12,"stationName":"Ilvo FM"}}',
    );
  });

  it("apply with the fallbacks, and malformed texts change nothing", () => {
    const { store, s } = makeEngine({ mini: true });
    applySnapshot(store, '{"isPlaying":true,"volume":0,"nowPlaying":null}');
    expect(s()).toMatchObject({ isPlaying: true, isLoading: false, isBuffering: false, volume: 0, isMuted: false, nowPlaying: null });
    applySnapshot(store, '{"isPlaying":true,"isMuted":true,"nowPlaying":{"title":{"x":1},"artist":"Mira Oss","listeners":"3"}}');
    expect(s().volume).toBe(0.7);
    expect(s().nowPlaying).toEqual({ title: "", artist: "Mira Oss", album: "", artUrl: "", isLive: false, listeners: 0, stationName: "" });
    const before = s();
    for (const bad of ["{not json", "[1,2]", "null", "", 17]) expect(applySnapshot(store, bad)).toBe(false);
    expect(s()).toBe(before);
  });
});

describe("frames", () => {
  it("copy into a buffer of the same length and replace one of another length", () => {
    const { store, s } = makeEngine({ mini: true });
    applyFrame(store, "[1,2,3]");
    const first = s().frequencyData!;
    let changes = 0;
    store.subscribe(() => changes++);
    applyFrame(store, "[4,5,6]");
    expect(s().frequencyData).toBe(first);
    expect(Array.from(first)).toEqual([4, 5, 6]);
    applyFrame(store, "[7,8]");
    expect(s().frequencyData).not.toBe(first);
    expect(Array.from(s().frequencyData!)).toEqual([7, 8]);
    expect(changes).toBe(2);
    for (const bad of ["[1,", '{"0":1}', '["a"]', null]) expect(applyFrame(store, bad)).toBe(false);
    expect(changes).toBe(2);
  });
});

describe("main and mini window through the relay", () => {
  it("the mini window asks once its listeners are in place and mirrors what the main window holds", async () => {
    const w = twoWindows();
    startBoth(w);
    await flush(10);
    expect(w.mini.host.called("request_radio_state")).toHaveLength(1);
    expect(w.mini.s()).toMatchObject({ nowPlaying, isPlaying: false, volume: 0.7 });
    expect(w.mini.s().history).toEqual([]); // not part of the snapshot
    expect(w.main.log.text("info")).toContain(`[App] Remote config — source: default | stream: ${w.main.config.getState().stream.primary}`);
  });

  it("the start-up log names the stream that plays, not a remote address the engine cannot use", async () => {
    const w = twoWindows();
    w.main.host.answers.fetch_json = { ...defaultStationConfig, stream: { primary: "ftp://example.org/live", fallback: "" } };
    startBoth(w);
    await flush(10);
    expect(w.main.config.getState().source).toBe("remote");
    expect(w.main.log.text("info")).toContain(`[App] Remote config — source: remote | stream: ${defaultStationConfig.stream.primary}`);
  });

  it("the request waits for the registrations to be confirmed", async () => {
    const w = twoWindows();
    w.mini.host.holdListens = true;
    startBoth(w);
    await flush(10);
    expect(w.mini.host.called("request_radio_state")).toHaveLength(0);
    w.mini.host.release();
    await flush(10);
    expect(w.mini.host.called("request_radio_state")).toHaveLength(1);
    expect(w.mini.s().nowPlaying).toEqual(nowPlaying);
  });

  it("a click in the mini window starts the main player; the mini follows every state", async () => {
    const w = twoWindows();
    startBoth(w);
    await flush(10);
    w.mini.s().togglePlay();
    expect(w.main.audio().plays).toHaveLength(1);
    expect(w.mini.s()).toMatchObject({ isLoading: true, isPlaying: false });
    w.main.audio().emit("playing");
    expect(w.mini.s()).toMatchObject({ isLoading: false, isPlaying: true });
    w.main.s().setVolume(0.2);
    w.main.s().toggleMute();
    expect(w.mini.s()).toMatchObject({ volume: 0.2, isMuted: true });
    w.main.s().setSleepTimer(5);
    const sent = w.main.host.called("relay_radio_state").length;
    for (let t = 100; t <= 3000; t += 100) {
      w.scheduler.frame(t); // the spectrum keeps coming: the mini asks only to say it is there
      vi.advanceTimersByTime(100);
    }
    // A snapshot per sleep-timer tick, and the answer to the one keep-alive.
    expect(w.mini.host.called("request_radio_state")).toHaveLength(2);
    expect(w.main.host.called("relay_radio_state").length - sent).toBe(4);
    expect(w.mini.s().sleepTimer.active).toBe(false);
    w.mini.host.emit("radio-execute", "reboot"); // unknown commands are ignored
    expect(w.main.s().isPlaying).toBe(true);
  });

  it("relays the spectrum on each frame from the first play on, and the mini draws from it", async () => {
    const w = twoWindows();
    startBoth(w);
    await flush(10);
    w.scheduler.frame(0);
    expect(w.main.host.called("relay_freq_data")).toHaveLength(0);
    w.main.s().play();
    w.main.audio().emit("playing");
    w.scheduler.frame(16);
    w.scheduler.frame(33);
    const frames = w.main.host.called("relay_freq_data");
    expect(frames).toHaveLength(2);
    expect(JSON.parse(frames[1].args!.json as string)).toHaveLength(128);
    expect(Array.from(w.mini.s().frequencyData!)).toEqual(JSON.parse(frames[1].args!.json as string));
    w.main.s().pause();
    w.scheduler.frame(50);
    expect(w.main.host.called("relay_freq_data")).toHaveLength(3); // the frozen spectrum keeps going
  });

  it("teardown releases the engine and every listener in both windows", async () => {
    const w = twoWindows();
    const { stopMain, stopMini } = startBoth(w);
    await flush(10);
    w.main.s().play();
    stopMain();
    stopMini();
    await flush(10);
    expect(w.main.s().audioContext).toBeNull();
    expect(w.main.relay().stops).toBe(1);
    expect(w.scheduler.frames.size + w.scheduler.intervals.size).toBe(0);
    for (const host of [w.main.host, w.mini.host]) {
      expect(["radio-state", "radio-execute", "radio-request-state", "radio-freq-data"].map((e) => host.count(e))).toEqual([0, 0, 0, 0]);
    }
    const sent = w.main.host.called("relay_radio_state").length;
    w.main.s().toggleDnd();
    expect(w.main.host.called("relay_radio_state")).toHaveLength(sent);
  });

  it("a main page started under an open mini player (reloaded after a crash) sets it right unasked", async () => {
    const w = twoWindows();
    startMiniWindow({ radio: w.mini.store, getBridge: () => w.mini.bridge });
    await flush(10);
    // The last word of the page that crashed: a start under way.
    w.hub.relay("relay_radio_state", { json: encodeSnapshot({ ...w.main.s(), isLoading: true }) });
    expect(w.mini.s().isLoading).toBe(true);
    // The new page's store never changes (the now-playing poll fails) and the
    // mini player, showing no stream playing, does not ask.
    w.main.host.answers.fetch_json = new Error("offline");
    const main = makeEngine({ host: w.main.host, answer: () => jsonResponse({}, 500) });
    startMainWindow({ radio: main.store, config: main.config, getBridge: () => main.bridge, log: main.log });
    await flush(10);
    vi.advanceTimersByTime(3000);
    expect(w.mini.host.called("request_radio_state")).toHaveLength(1); // its own first, answered by nobody
    expect(w.mini.s()).toMatchObject({ isLoading: false, isPlaying: false });
  });

  it("without a bridge nothing is sent and nothing fails", () => {
    const e = makeEngine();
    const stop = startMainWindow({ radio: e.store, config: e.config, getBridge: () => null, log: e.log });
    e.s().toggleDnd();
    expect(startMiniWindow({ radio: e.store, getBridge: () => null })).toBeTypeOf("function");
    stop();
  });
});

describe("relay while the main window is hidden", () => {
  // The page's wiring: one demand shared by the relay loop and the request handler.
  function wired() {
    const hub = new RelayHub();
    const scheduler = new ManualScheduler();
    const demand = createHiddenRelayDemand(() => Date.now());
    const main = makeEngine({
      host: new FakeHost(hub),
      startRelay: (store) => startSpectrumRelay(store, () => main.bridge, scheduler, demand),
    });
    const mini = makeEngine({ host: new FakeHost(hub), mini: true });
    startMainWindow({ radio: main.store, config: main.config, getBridge: () => main.bridge, log: main.log, relayDemand: demand });
    return { scheduler, main, mini, sent: () => main.host.called("relay_freq_data").length };
  }

  it("costs nothing hidden to the tray, relays once a mini player asks, and recovers after the main window was shown", async () => {
    const w = wired();
    await flush(10);
    w.main.s().play();
    w.main.audio().emit("playing");
    w.scheduler.frame(0);
    expect(w.sent()).toBe(1);

    w.scheduler.setHidden(true); // to the tray, no mini player
    expect(w.scheduler.frames.size + w.scheduler.intervals.size).toBe(0);

    startMiniWindow({ radio: w.mini.store, getBridge: () => w.mini.bridge });
    await flush(10); // its request for state arrives
    expect(w.scheduler.intervals.size).toBe(1);
    w.scheduler.tickIntervals();
    expect(w.sent()).toBe(2);
    expect(w.mini.s().frequencyData).toHaveLength(128);

    w.scheduler.setHidden(false); // the tray's "Show" with the mini player still open
    w.scheduler.frame(100);
    expect(w.sent()).toBe(3);
    w.scheduler.setHidden(true); // closed again: the relay rests until the mini asks
    expect(w.scheduler.intervals.size).toBe(0);
    vi.advanceTimersByTime(frameStallMs * 2);
    await flush(10);
    expect(w.scheduler.intervals.size).toBe(1);
    w.scheduler.tickIntervals();
    expect(w.sent()).toBe(4);
  });

  it("stops relaying within seconds once the mini player is gone without a word", async () => {
    const w = wired();
    await flush(10);
    w.main.s().play();
    w.main.audio().emit("playing");
    w.scheduler.setHidden(true);
    const stopMini = startMiniWindow({ radio: w.mini.store, getBridge: () => w.mini.bridge });
    const run = async (ms: number) => {
      for (let t = 0; t < ms; t += 100) {
        w.scheduler.tickIntervals(); // the display-rate timer, frames reaching the mini
        vi.advanceTimersByTime(100);
        await flush(10);
      }
    };
    await run(12000); // open, and playing: its keep-alives hold the relay
    expect(w.scheduler.intervals.size).toBe(1);
    const sent = w.sent();
    stopMini(); // the system's close shortcut: the main window stays hidden
    await run(6000);
    expect(w.scheduler.intervals.size).toBe(0);
    expect(w.sent() - sent).toBeLessThanOrEqual(50);
  });

  it("a mini player that gets frames, or is stopped, does not ask again before its keep-alive", async () => {
    const w = wired();
    const stopMini = startMiniWindow({ radio: w.mini.store, getBridge: () => w.mini.bridge });
    await flush(10);
    const asked = () => w.mini.host.called("request_radio_state").length;
    expect(asked()).toBe(1);
    vi.advanceTimersByTime(frameStallMs * 3); // stopped: nothing to wait for
    expect(asked()).toBe(1);
    w.main.s().play();
    w.main.audio().emit("playing");
    for (let i = 1; i <= 3; i++) {
      w.scheduler.frame(i * frameStallMs);
      vi.advanceTimersByTime(frameStallMs);
    }
    expect(asked()).toBe(1);
    stopMini();
    vi.advanceTimersByTime(frameStallMs * 3);
    expect(asked()).toBe(1);
  });
});

describe("frame loop", () => {
  it("runs on animation frames while visible and a display-rate timer while hidden", () => {
    const sched = new ManualScheduler();
    let ticks = 0;
    const stop = startFrameLoop(() => ticks++, sched);
    for (let t = 0; t <= 100; t += 10) sched.frame(t); // a 100 Hz display
    expect(ticks).toBe(11);
    sched.setHidden(true);
    expect(sched.frames.size).toBe(0);
    expect(sched.intervals.size).toBe(1);
    const [timer] = [...sched.intervals.values()];
    expect(timer.ms).toBeLessThan(1000 / 60);
    expect(timer.ms).toBeGreaterThan(10);
    sched.tickIntervals();
    sched.tickIntervals();
    expect(ticks).toBe(13);
    sched.setHidden(false);
    expect([...sched.intervals.values()].map((i) => i.ms)).toEqual([frameWatchdogMs]);
    expect(sched.frames.size).toBe(1);
    stop();
    expect(sched.frames.size + sched.intervals.size).toBe(0);
    sched.setHidden(true);
    expect(sched.intervals.size).toBe(0);
  });

  it("falls back to the timer when a visible page gets no frames, and back to frames when they return", () => {
    const sched = new ManualScheduler();
    let ticks = 0;
    const stop = startFrameLoop(() => ticks++, sched);
    sched.frame(0);
    sched.tickIntervals(); // the watchdog saw a frame
    expect(sched.intervals.size).toBe(1);
    sched.tickIntervals(); // none since: the display-rate timer starts
    expect(sched.intervals.size).toBe(2);
    sched.tickIntervals();
    expect(sched.intervals.size).toBe(2);
    const before = ticks;
    sched.tickIntervals();
    expect(ticks).toBe(before + 1);
    sched.frame(300); // frames are back
    expect(sched.intervals.size).toBe(1);
    expect(sched.frames.size).toBe(1);
    stop();
    expect(sched.frames.size + sched.intervals.size).toBe(0);
  });
});
