import { afterEach, describe, expect, it, vi } from "vitest";
import { createElectronAPI, getBridge, guessPlatformFromUserAgent, installBridge } from "./bridge";
import { FakeHost, flush } from "./__fixtures__/fakes";

describe("bridge operations", () => {
  it("maps each failure as its table says", async () => {
    const host = new FakeHost();
    host.answers = {
      get_platform: "win32",
      fetch_json: new Error("HTTP 404 Not Found"),
      "shell:open": new Error("address refused"),
      "shell:autostart_is_enabled": new Error("no service"),
      "shell:autostart_enable": new Error("no service"),
      relay_radio_state: new Error("missing json"),
      store_get: new Error("command store_get missing required key key"),
      create_mini_player: new Error("window busy"),
    };
    const api = createElectronAPI(host);
    expect(await api.fetchJson("http://x/y")).toBeNull();
    expect(await api.openExternal("file:///etc/passwd")).toBe(false);
    expect(await api.getAutoStart()).toBe(false);
    expect(await api.setAutoStart(true)).toBe(false);
    expect(api.broadcastRadioState("{}")).toBeUndefined();
    await flush(); // the ignored failure must not surface as an unhandled rejection
    await expect(api.getItem("k")).rejects.toBe("command store_get missing required key key");
    await expect(api.openMiniPlayer()).rejects.toBe("window busy");
  });

  it("passes arguments under the contract's keys and turns successes into values", async () => {
    const host = new FakeHost();
    host.answers = {
      fetch_json: { ok: 1 },
      "shell:open": null,
      "shell:autostart_is_enabled": true,
      store_get: "v",
    };
    const api = createElectronAPI(host);
    expect(await api.fetchJson("https://a/b.json")).toEqual({ ok: 1 });
    expect(await api.openExternal("https://a/")).toBe(true);
    expect(await api.getAutoStart()).toBe(true);
    expect(await api.setAutoStart(false)).toBe(true);
    expect(await api.getItem("k")).toBe("v");
    await api.setItem("k", "1");
    await api.removeItem("k");
    api.broadcastFreqData("[1,2]");
    await api.sendRadioCommand("togglePlay");
    expect(host.calls.slice(1)).toEqual([
      { cmd: "fetch_json", args: { url: "https://a/b.json" } },
      { cmd: "shell:open", args: { url: "https://a/" } },
      { cmd: "shell:autostart_is_enabled", args: undefined },
      { cmd: "shell:autostart_disable", args: undefined },
      { cmd: "store_get", args: { key: "k" } },
      { cmd: "store_set", args: { key: "k", value: "1" } },
      { cmd: "store_remove", args: { key: "k" } },
      { cmd: "relay_freq_data", args: { json: "[1,2]" } },
      { cmd: "relay_radio_command", args: { cmd: "togglePlay" } },
    ]);
  });

  it.each([
    [false, "shell:maximize"],
    [true, "shell:unmaximize"],
  ])("maximizeWindow asks first (maximised %s → %s)", async (maximized, expected) => {
    const host = new FakeHost();
    host.answers = { "shell:is_maximized": maximized };
    const api = createElectronAPI(host);
    await api.maximizeWindow();
    expect(host.calls.map((c) => c.cmd).slice(1)).toEqual(["shell:is_maximized", expected]);
    expect(await api.isWindowMaximized()).toBe(maximized);
  });
});

describe("platform detection", () => {
  it("reads linux until the host answers, then the answer", async () => {
    const host = new FakeHost();
    host.answers = { get_platform: "win32" };
    const api = createElectronAPI(host, "Mozilla/5.0 (Macintosh)");
    expect(api.platform).toBe("linux");
    await flush();
    expect(api.platform).toBe("win32");
    expect(api.getPlatform()).toBe("win32");
  });

  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36", "win32"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "darwin"],
    ["Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0", "linux"],
  ])("falls back to the user agent when get_platform fails: %s", async (ua, expected) => {
    const host = new FakeHost();
    host.answers = { get_platform: new Error("unavailable") };
    const api = createElectronAPI(host, ua);
    await flush();
    expect(api.platform).toBe(expected);
    expect(guessPlatformFromUserAgent(ua)).toBe(expected);
  });
});

describe("listener registry", () => {
  it("registers each call separately and passes payloads", async () => {
    const host = new FakeHost();
    const api = createElectronAPI(host);
    const got: string[] = [];
    const cb = (t: string) => got.push(t);
    await api.onRadioState(cb);
    await api.onRadioState(cb);
    let requests = 0;
    await api.onRadioRequestState(() => requests++);
    host.emit("radio-state", '{"isPlaying":true}');
    host.emit("radio-request-state", null);
    expect(got).toEqual(['{"isPlaying":true}', '{"isPlaying":true}']);
    expect(requests).toBe(1);
  });

  it("offFreqData removes only spectrum listeners; offRadioListeners removes all four", async () => {
    const host = new FakeHost();
    const api = createElectronAPI(host);
    const noop = () => {};
    await Promise.all([api.onRadioState(noop), api.onRadioExecute(noop), api.onRadioRequestState(noop), api.onFreqData(noop)]);
    api.offFreqData();
    await flush();
    expect(["radio-state", "radio-execute", "radio-request-state", "radio-freq-data"].map((e) => host.count(e))).toEqual([1, 1, 1, 0]);
    await api.onFreqData(noop);
    api.offRadioListeners();
    await flush();
    expect(["radio-state", "radio-execute", "radio-request-state", "radio-freq-data"].map((e) => host.count(e))).toEqual([0, 0, 0, 0]);
  });

  it("cancels a registration confirmed after the removal that should have covered it", async () => {
    const host = new FakeHost();
    const api = createElectronAPI(host);
    host.holdListens = true;
    const got: string[] = [];
    const pending = api.onRadioState((t) => got.push(t));
    api.offRadioListeners();
    host.release();
    await pending;
    await flush();
    host.emit("radio-state", "{}");
    expect(got).toEqual([]);
    expect(host.count("radio-state")).toBe(0);
  });

  it("a refused registration is not reported", async () => {
    const host = new FakeHost();
    host.listen = () => Promise.reject("refused");
    const api = createElectronAPI(host);
    await expect(api.onFreqData(() => {})).resolves.toBeUndefined();
    expect(() => api.offRadioListeners()).not.toThrow();
  });
});

describe("installation on the page", () => {
  afterEach(() => {
    delete globalThis.__ilvoHost;
    delete globalThis.electronAPI;
  });

  it("exists only when the host transport does", () => {
    expect(installBridge()).toBeNull();
    expect(getBridge()).toBeNull();
    globalThis.__ilvoHost = new FakeHost();
    const api = installBridge();
    expect(api).not.toBeNull();
    expect(getBridge()).toBe(api);
    expect(installBridge()).toBe(api); // once per page
  });

  it("is on the global scope before the stores are made", async () => {
    vi.resetModules();
    const host = new FakeHost();
    globalThis.__ilvoHost = host;
    const player = await import("./index");
    expect(player.getBridge()).toBe(globalThis.electronAPI);
    expect(host.called("get_platform")).toHaveLength(1);
  });
});
