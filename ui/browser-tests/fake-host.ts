// Page-side fakes, installed before any script of the page runs. The function
// is serialised by puppeteer, so it must not refer to anything outside itself.

export interface FakeHostConfig {
  /** false: no `window.__ilvoHost` at all (the page opened outside the host). */
  bridge: boolean;
  /** Answer of get_platform; null makes the command fail. */
  platform: string | null;
  /** Answer of "shell:os_platform". */
  osPlatform: string;
  /** Answer of "shell:autostart_is_enabled" (and what enable/disable change). */
  autostart: boolean;
  /** fetch_json answers by address suffix: a JSON value, or { fail: "text" }. */
  fetchJson: Record<string, unknown>;
  /** Local storage to seed once per tab (reloads keep what the page wrote). */
  storage: Record<string, string> | null;
  /** "auto": play() leads to "playing" shortly; "hold": events only on demand. */
  audio: "auto" | "hold";
}

export interface HostCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

export function installFakes(cfg: FakeHostConfig): void {
  const w = window as unknown as Record<string, any>;

  // ---- storage seed (once per tab, so a reload sees what the page left) ----
  try {
    if (cfg.storage && !sessionStorage.getItem("__seeded")) {
      localStorage.clear();
      for (const [k, v] of Object.entries(cfg.storage)) localStorage.setItem(k, v);
    }
    sessionStorage.setItem("__seeded", "1");
  } catch {
    /* storage may be disabled on purpose */
  }

  // ---- clock: Date.now can be stopped and moved forward by tests ----
  const realNow = Date.now.bind(Date);
  let offset = 0;
  let frozenAt: number | null = null;
  Date.now = () => (frozenAt !== null ? frozenAt : realNow() + offset);
  w.__fakeClock = {
    freeze: () => (frozenAt = Date.now()),
    advance: (ms: number) => (frozenAt !== null ? (frozenAt += ms) : (offset += ms)),
  };

  // ---- audio element: no network, events on demand ----
  const proto = HTMLMediaElement.prototype;
  const srcs = new WeakMap<HTMLMediaElement, string>();
  const paused = new WeakMap<HTMLMediaElement, boolean>();
  const elements: HTMLMediaElement[] = [];
  const audio = {
    mode: cfg.audio,
    plays: 0,
    pauses: 0,
    get src() {
      return elements.length ? (srcs.get(elements[elements.length - 1]) ?? "") : "";
    },
    fire(name: string) {
      for (const el of elements) {
        if (name === "playing") paused.set(el, false);
        if (name === "pause") paused.set(el, true);
        el.dispatchEvent(new Event(name));
      }
    },
  };
  w.__fakeAudio = audio;
  const track = (el: HTMLMediaElement) => {
    if (!elements.includes(el)) elements.push(el);
  };
  Object.defineProperty(proto, "src", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return srcs.get(this) ?? "";
    },
    set(this: HTMLMediaElement, v: string) {
      track(this);
      srcs.set(this, String(v));
    },
  });
  Object.defineProperty(proto, "paused", {
    configurable: true,
    get(this: HTMLMediaElement) {
      return paused.get(this) ?? true;
    },
  });
  proto.load = function (this: HTMLMediaElement) {
    track(this);
  };
  proto.play = function (this: HTMLMediaElement) {
    track(this);
    audio.plays++;
    if (audio.mode === "auto") {
      setTimeout(() => {
        paused.set(this, false);
        this.dispatchEvent(new Event("playing"));
      }, 30);
    }
    return Promise.resolve();
  };
  proto.pause = function (this: HTMLMediaElement) {
    track(this);
    audio.pauses++;
    const was = paused.get(this) === false;
    paused.set(this, true);
    if (was) setTimeout(() => this.dispatchEvent(new Event("pause")), 0);
  };

  // ---- host transport ----
  if (!cfg.bridge) return;
  const calls: HostCall[] = [];
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  let autostart = cfg.autostart;
  const emit = (event: string, payload: unknown) => {
    for (const h of [...(listeners.get(event) ?? [])]) h({ payload });
  };
  const answer = (cmd: string, args: Record<string, any> = {}): unknown => {
    switch (cmd) {
      case "get_platform":
        if (cfg.platform === null) throw "platform unavailable";
        return cfg.platform;
      case "fetch_json": {
        const url = String(args.url ?? "");
        const key = Object.keys(cfg.fetchJson).find((k) => url.endsWith(k));
        if (key === undefined) throw "HTTP 404 Not Found";
        const v = cfg.fetchJson[key] as any;
        if (v && typeof v === "object" && "fail" in v && Object.keys(v).length === 1) throw v.fail;
        return JSON.parse(JSON.stringify(v));
      }
      case "relay_radio_state":
        emit("radio-state", args.json);
        return null;
      case "relay_freq_data":
        emit("radio-freq-data", args.json);
        return null;
      case "relay_radio_command":
        emit("radio-execute", args.cmd);
        return null;
      case "request_radio_state":
        emit("radio-request-state", null);
        return null;
      case "shell:is_maximized":
        return false;
      case "shell:autostart_is_enabled":
        return autostart;
      case "shell:autostart_enable":
        autostart = true;
        return null;
      case "shell:autostart_disable":
        autostart = false;
        return null;
      case "shell:os_platform":
        return cfg.osPlatform;
      default:
        return null;
    }
  };
  w.__hostCalls = calls;
  w.__hostEmit = emit;
  w.__hostListenerCount = (event: string) => listeners.get(event)?.size ?? 0;
  w.__ilvoHost = {
    invoke(cmd: string, args?: Record<string, unknown>) {
      // relay_freq_data runs every frame; keeping it would only grow the log.
      if (cmd !== "relay_freq_data") calls.push({ cmd, args: args ? JSON.parse(JSON.stringify(args)) : undefined });
      return new Promise((resolve, reject) => {
        setTimeout(() => {
          try {
            resolve(answer(cmd, args));
          } catch (e) {
            reject(e);
          }
        }, 0);
      });
    },
    listen(event: string, handler: (e: { payload: unknown }) => void) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const wrapped = (e: { payload: unknown }) => handler(e);
      listeners.get(event)!.add(wrapped);
      return Promise.resolve(async () => {
        listeners.get(event)?.delete(wrapped);
      });
    },
  };
}
