import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { localeTimeOfDay, mapNowPlayingDocument } from "./nowPlaying";
import { defaultStationConfig } from "./station";
import { flush, jsonResponse } from "./__fixtures__/fakes";
import { makeEngine } from "./__fixtures__/engine";

const fixture = (name: string): unknown =>
  JSON.parse(readFileSync(new URL(`./__fixtures__/${name}`, import.meta.url), "utf8"));
const full = fixture("nowplaying-full.json") as { song_history: { played_at: number }[] };
const sparse = fixture("nowplaying-sparse.json");
const historyObject = fixture("nowplaying-history-object.json");
const utcTime = (d: Date) => d.toISOString().slice(11, 19);

describe("mapping of the station's now-playing document", () => {
  it("maps a full answer and keeps the first 20 of 35 history entries in order", () => {
    const { nowPlaying, history } = mapNowPlayingDocument(full, utcTime);
    expect(nowPlaying).toEqual({
      title: "Valley Lanterns",
      artist: "Ferro Lune",
      album: "Night Orchard",
      artUrl: "http://127.0.0.1:18471/api/station/ilvo-fm/art/00000e3a9c1b2d4f60718293a4b5c00-1712345678.jpg",
      isLive: false,
      listeners: 12,
      stationName: "Ilvo FM",
    });
    expect(history).toHaveLength(20);
    expect(history[0]).toEqual({
      playedAt: utcTime(new Date(full.song_history[0].played_at * 1000)),
      title: "Slow River",
      artist: "Mira Oss",
      artUrl: expect.stringContaining("/api/station/ilvo-fm/art/"),
    });
    expect(history[19].playedAt).toBe(utcTime(new Date(full.song_history[19].played_at * 1000)));
  });

  it("applies the fallbacks to empty and missing members", () => {
    const { nowPlaying, history } = mapNowPlayingDocument(sparse, utcTime);
    expect(nowPlaying).toEqual({
      title: "Ilvo FM",
      artist: "Live Broadcast",
      album: "",
      artUrl: "",
      isLive: true,
      listeners: 0,
      stationName: "Ilvo FM",
    });
    expect(history).toEqual([
      { playedAt: "", title: "Hill Song", artist: "Anouk Vell", artUrl: "" },
      { playedAt: expect.stringMatching(/^\d\d:\d\d:\d\d$/), title: "Unknown", artist: "Unknown", artUrl: "" },
      { playedAt: "", title: "Unknown", artist: "Unknown", artUrl: "http://127.0.0.1:18471/api/station/ilvo-fm/art/x.jpg" },
    ]);
  });

  it("never hands a view an object where it expects text", () => {
    const doc = { now_playing: { song: { title: { text: "x" }, artist: 1999 } }, listeners: { current: "7" } };
    expect(mapNowPlayingDocument(doc)).toMatchObject({ nowPlaying: { title: "Ilvo FM", artist: "1999", listeners: 7 }, history: [] });
  });

  it.each([
    ["song_history as an object", historyObject],
    ["a null history entry", { song_history: [null] }],
    ["an answer that is not an object", null],
  ])("throws on %s", (_name, doc) => {
    expect(() => mapNowPlayingDocument(doc)).toThrow(TypeError);
  });

  it("writes the time of day with hours, minutes and seconds in the locale's format", () => {
    expect(localeTimeOfDay(new Date(2026, 2, 12, 20, 15, 30))).toMatch(/15.*30/);
  });
});

describe("fetchNowPlaying in the engine", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("stores both records in one change", async () => {
    const e = makeEngine({ answer: () => jsonResponse(full) });
    let changes = 0;
    e.store.subscribe(() => changes++);
    await e.s().fetchNowPlaying();
    expect(changes).toBe(1);
    expect(e.s().nowPlaying?.title).toBe("Valley Lanterns");
    expect(e.s().history).toHaveLength(20);
  });

  it("keeps the last good answer: a 503 silently, an unreadable answer with the warning", async () => {
    const answers = [jsonResponse(full), jsonResponse("Service Unavailable", 503), jsonResponse(historyObject), new Response("<html>")];
    const e = makeEngine({ answer: () => answers.shift()! });
    e.s().initAudio();
    await flush(10);
    const good = { nowPlaying: e.s().nowPlaying, history: e.s().history };
    for (let i = 0; i < 3; i++) {
      vi.advanceTimersByTime(15000);
      await flush(10);
      expect({ nowPlaying: e.s().nowPlaying, history: e.s().history }).toEqual(good);
    }
    expect(e.requests).toHaveLength(4);
    const warnings = e.log.text("warn");
    expect(warnings).toHaveLength(2);
    expect(warnings[0]).toMatch(/^Now playing fetch failed: TypeError: song_history is not a list/);
    expect(warnings[1]).toMatch(/^Now playing fetch failed: SyntaxError/);
  });

  it("an answer overtaken by a newer one is dropped; an older one arriving first still shows", async () => {
    const pending: ((r: Response) => void)[] = [];
    const e = makeEngine({ answer: () => new Promise<Response>((resolve) => pending.push(resolve)) });
    const answer = (title: string) => jsonResponse({ now_playing: { song: { title } }, song_history: [] });
    const first = e.s().fetchNowPlaying();
    const second = e.s().fetchNowPlaying();
    const third = e.s().fetchNowPlaying();
    await flush(5);
    pending[0](answer("first"));
    await first;
    expect(e.s().nowPlaying?.title).toBe("first");
    pending[2](answer("third"));
    await third;
    pending[1](answer("second"));
    await second;
    expect(e.s().nowPlaying?.title).toBe("third");
  });

  it("gives up on a service that does not answer within the poll period fixed at start", async () => {
    const signals: AbortSignal[] = [];
    const e = makeEngine({
      answer: (_url, init) =>
        new Promise<Response>((_resolve, reject) => {
          const signal = init!.signal!;
          signals.push(signal);
          // What the engine's fetch rejects with, whatever the abort's reason.
          signal.addEventListener("abort", () => reject(new DOMException("The user aborted a request.", "AbortError")));
        }),
    });
    e.s().initAudio();
    // A remote configuration with another period, after the start, changes nothing.
    e.config.setState({ app: { ...defaultStationConfig.app, nowPlayingInterval: 5000 } });
    await flush(5);
    vi.advanceTimersByTime(14999);
    expect(signals.map((s) => s.aborted)).toEqual([false]);
    vi.advanceTimersByTime(1);
    await flush(5);
    expect(signals.map((s) => s.aborted)).toEqual([true, false]);
    expect(e.log.text("warn")).toEqual(["Now playing fetch failed: AbortError: The user aborted a request."]);
  });

  it("warns when the service cannot be reached", async () => {
    const e = makeEngine({
      answer: () => {
        throw new TypeError("Failed to fetch");
      },
    });
    await e.s().fetchNowPlaying();
    expect(e.log.text("warn")).toEqual(["Now playing fetch failed: TypeError: Failed to fetch"]);
    expect(e.s().nowPlaying).toBeNull();
  });

  it("the first poll goes to the built-in service, the polls after a remote copy to the remote one", async () => {
    const e = makeEngine();
    e.host.answers.fetch_json = {
      stream: {},
      api: { nowPlaying: "https://radio.example/api/nowplaying/other" },
      embeds: {},
      social: {},
      contact: {},
      app: {},
    };
    void e.config.getState().init();
    e.s().initAudio();
    await flush(10);
    expect(e.config.getState().source).toBe("remote");
    vi.advanceTimersByTime(15000);
    expect(e.requests).toEqual([defaultStationConfig.api.nowPlaying, "https://radio.example/api/nowplaying/other"]);
  });
});
