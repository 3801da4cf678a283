import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeEngine } from "./__fixtures__/engine";

const T0 = Date.UTC(2026, 2, 12, 22, 0, 0);
const idle = { active: false, endTime: null, remainingSeconds: 0 };

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

function playingEngine() {
  const e = makeEngine();
  e.s().initAudio();
  e.s().play();
  e.audio().emit("playing");
  return e;
}

describe("sleep timer", () => {
  it("1 minute reads 60 at once, counts from the clock, and pauses when less than a second remains", () => {
    const e = playingEngine();
    e.s().setSleepTimer(1);
    expect(e.s().sleepTimer).toEqual({ active: true, endTime: T0 + 60000, remainingSeconds: 60 });
    vi.setSystemTime(T0 + 5); // a tick comes a little late, so the first shows 58
    vi.advanceTimersByTime(1000);
    expect(e.s().sleepTimer.remainingSeconds).toBe(58);
    vi.advanceTimersByTime(57000);
    expect(e.s().sleepTimer.remainingSeconds).toBe(1);
    expect(e.audio().pauses).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(e.audio().pauses).toBe(1);
    expect(e.audio().src).toBe("");
    expect(e.s()).toMatchObject({ isPlaying: false, sleepTimer: idle });
    vi.advanceTimersByTime(5000);
    expect(e.audio().pauses).toBe(1);
  });

  it("a new timer replaces the running one and leaves a single tick timer", () => {
    const e = playingEngine();
    e.s().setSleepTimer(30);
    e.s().setSleepTimer(5);
    e.s().setSleepTimer(1);
    let ticks = 0;
    e.store.subscribe((s, prev) => s.sleepTimer !== prev.sleepTimer && ticks++);
    vi.advanceTimersByTime(3000);
    expect(ticks).toBe(3);
    expect(e.s().sleepTimer.endTime).toBe(T0 + 60000);
  });

  it("a clock jump past the end stops playback at the next tick", () => {
    const e = playingEngine();
    e.s().setSleepTimer(45);
    vi.advanceTimersByTime(2000);
    vi.setSystemTime(T0 + 3 * 3600000);
    expect(e.s().isPlaying).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(e.s()).toMatchObject({ isPlaying: false, sleepTimer: idle });
  });

  it("a clock set back carries on from the last count instead of lengthening the timer", () => {
    const e = playingEngine();
    e.s().setSleepTimer(20);
    vi.advanceTimersByTime(10000);
    expect(e.s().sleepTimer.remainingSeconds).toBe(1190);
    vi.setSystemTime(Date.now() - 2 * 3600000);
    vi.advanceTimersByTime(1000);
    expect(e.s().sleepTimer.remainingSeconds).toBe(1189);
    vi.advanceTimersByTime(1189000);
    expect(e.s()).toMatchObject({ isPlaying: false, sleepTimer: idle });
  });

  it("running out while stopped ends the timer and leaves the player stopped", () => {
    const e = makeEngine();
    e.s().initAudio();
    e.s().setSleepTimer(1);
    vi.advanceTimersByTime(60000);
    expect(e.s()).toMatchObject({ isPlaying: false, isLoading: false, sleepTimer: idle });
  });

  it("cancel clears it and stops the ticks; a tick with no timer does nothing", () => {
    const e = playingEngine();
    e.s().setSleepTimer(15);
    e.s().cancelSleepTimer();
    expect(e.s().sleepTimer).toEqual(idle);
    const before = e.s();
    e.s().updateSleepTimer();
    vi.advanceTimersByTime(20 * 60000);
    expect(e.s()).toBe(before);
  });
});

describe("do-not-disturb", () => {
  it("toggles, starting false", () => {
    const e = makeEngine();
    expect(e.s().dndMode).toBe(false);
    e.s().toggleDnd();
    expect(e.s().dndMode).toBe(true);
    e.s().toggleDnd();
    expect(e.s().dndMode).toBe(false);
  });
});
