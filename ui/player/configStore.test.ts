import { describe, expect, it } from "vitest";
import { createElectronAPI } from "./bridge";
import { createConfigStore, nowPlayingUrlOf, pollIntervalOf, streamUrlOf, type ConfigDeps } from "./configStore";
import { defaultStationConfig, remoteConfigUrl, type StationConfig } from "./station";
import { FakeHost, jsonResponse, recordingLogger } from "./__fixtures__/fakes";

const remoteDoc: StationConfig = {
  version: "1.0.3",
  updatedAt: "2026-03-12T00:00:00Z",
  stream: { primary: "https://radio.example/listen/ilvo-fm/radio.mp3", fallback: "https://radio.example/listen/ilvo-fm/radio.mp3?type=http" },
  api: { nowPlaying: "https://radio.example/api/nowplaying/ilvo-fm-2", history: "https://radio.example/api/station/ilvo-fm/history" },
  embeds: { schedule: "https://radio.example/public/ilvo-fm/schedule/embed", history: "https://radio.example/public/ilvo-fm/history" },
  social: { website: "https://web.example", facebook: "https://fb.example/other", instagram: "https://ig.example/x", googlePlay: "https://play.example/x", hosting: "https://host.example" },
  contact: { phone: "1", phone2: "2", email: "e@x", address: "Somewhere" },
  app: { name: "Ilvo FM", tagline: "Lunvar", nowPlayingInterval: 5000, promotionsUrl: "https://web.example/promotion/ads.json" },
};

const invalid = "[RemoteConfig] Remote payload invalid — using hardcoded defaults";

function withBridge(answer: unknown) {
  const host = new FakeHost();
  host.answers.fetch_json = answer;
  const log = recordingLogger();
  const deps: ConfigDeps = { getBridge: () => createElectronAPI(host), fetch: null, pageUrl: () => "app://ilvo/index.html", log };
  return { store: createConfigStore(deps), host, log };
}

function withoutBridge(fetch: ConfigDeps["fetch"]) {
  const log = recordingLogger();
  const seen: string[] = [];
  const deps: ConfigDeps = {
    getBridge: () => null,
    fetch: fetch && ((url) => (seen.push(url), fetch(url))),
    pageUrl: () => "http://localhost:5173/index.html#/",
    log,
  };
  return { store: createConfigStore(deps), log, seen };
}

describe("ConfigStore.init", () => {
  it("starts with the built-in values and takes a well-shaped remote copy whole", async () => {
    const { store, host, log } = withBridge(remoteDoc);
    expect(store.getState()).toMatchObject({ loaded: false, source: "default", stream: defaultStationConfig.stream });
    await store.getState().init();
    expect(host.called("fetch_json")[0].args).toEqual({ url: remoteConfigUrl });
    expect(store.getState()).toMatchObject({ ...remoteDoc, loaded: true, source: "remote" });
    expect(log.text("info")).toEqual(["[RemoteConfig] Loaded from remote: 1.0.3 2026-03-12T00:00:00Z"]);
  });

  it("replaces each group whole: a member missing remotely is not filled in", async () => {
    const doc = { ...remoteDoc, version: undefined, updatedAt: undefined, contact: { phone: "9" } };
    const { store, log } = withBridge(doc);
    await store.getState().init();
    expect(store.getState().contact).toEqual({ phone: "9" });
    expect(log.text("info")).toEqual(["[RemoteConfig] Loaded from remote: (none) (none)"]);

    const numbered = withBridge({ ...remoteDoc, version: 2, updatedAt: "" });
    await numbered.store.getState().init();
    expect(numbered.log.text("info")).toEqual(["[RemoteConfig] Loaded from remote: 2 (none)"]);
  });

  const broken: [string, unknown][] = [
    ["a group missing", { ...remoteDoc, embeds: undefined }],
    ["a group null", { ...remoteDoc, app: null }],
    ["a group empty text", { ...remoteDoc, api: "" }],
    ["a group 0", { ...remoteDoc, social: 0 }],
    ["an HTTP error (host gives null)", new Error("HTTP 500 Internal Server Error")],
    ["a list", [remoteDoc]],
    ["a text", "config"],
  ];
  it.each(broken)("keeps the defaults on %s", async (_name, answer) => {
    const { store, log } = withBridge(answer);
    await store.getState().init();
    expect(store.getState()).toMatchObject({ loaded: true, source: "default", stream: defaultStationConfig.stream, app: defaultStationConfig.app });
    expect(log.text("warn")).toEqual([invalid]);
  });

  it("without a bridge asks the page's origin; 404 is an invalid payload", async () => {
    const { store, log, seen } = withoutBridge(async () => new Response("not here", { status: 404 }));
    await store.getState().init();
    expect(seen).toEqual(["http://localhost:5173/api-ilvo/desktop/config.json"]);
    expect(store.getState()).toMatchObject({ loaded: true, source: "default" });
    expect(log.text("warn")).toEqual([invalid]);
  });

  it("without a bridge, a body that is not JSON or a failed connection is a failed fetch", async () => {
    for (const fetch of [
      async () => new Response("<html>oops</html>", { status: 200 }),
      async () => {
        throw new TypeError("Failed to fetch");
      },
    ]) {
      const { store, log } = withoutBridge(fetch);
      await store.getState().init();
      expect(store.getState()).toMatchObject({ loaded: true, source: "default" });
      const warnings = log.text("warn");
      expect(warnings).toHaveLength(1);
      expect(warnings[0]).toMatch(/^\[RemoteConfig\] Fetch failed — using hardcoded defaults: /);
    }
  });

  it("without a bridge takes a good page answer; without any fetch keeps the defaults", async () => {
    const ok = withoutBridge(async () => jsonResponse(remoteDoc));
    await ok.store.getState().init();
    expect(ok.store.getState().source).toBe("remote");
    const none = withoutBridge(null);
    await none.store.getState().init();
    expect(none.store.getState()).toMatchObject({ loaded: true, source: "default" });
  });
});

describe("the three values the engine reads", () => {
  it.each([
    ["", defaultStationConfig.stream.primary],
    [42, defaultStationConfig.stream.primary],
    ["javascript:alert(1)", defaultStationConfig.stream.primary],
    ["https://radio.example/a.mp3", "https://radio.example/a.mp3"],
  ])("stream.primary %j plays %s", (primary, expected) => {
    expect(streamUrlOf({ stream: { primary, fallback: "" } as never })).toBe(expected);
  });

  it("fall back when missing, and the interval only when missing, zero or not a positive number", () => {
    expect(streamUrlOf({})).toBe(defaultStationConfig.stream.primary);
    expect(nowPlayingUrlOf({ api: {} as never })).toBe(defaultStationConfig.api.nowPlaying);
    expect(nowPlayingUrlOf(remoteDoc)).toBe(remoteDoc.api.nowPlaying);
    expect([undefined, 0, -5, "15000", Number.NaN, 5000].map((v) => pollIntervalOf({ app: { nowPlayingInterval: v } as never }))).toEqual([
      15000, 15000, 15000, 15000, 15000, 5000,
    ]);
  });
});
