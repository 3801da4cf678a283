// ---------------------------------------------------------------------------
// electronAPI: the UI's only road to the host. It wraps the page transport
// (window.__ilvoHost, injected by the host into its own pages) in plain UI
// operations, each with a fixed result and a fixed meaning of failure.
// ---------------------------------------------------------------------------

export type Unlisten = () => Promise<void> | void;

export interface HostTransport {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: { payload: unknown }) => void): Promise<Unlisten>;
}

export type Platform = "linux" | "win32" | "darwin" | (string & {});

export interface ElectronAPI {
  readonly platform: Platform;
  // window control: failures reach the caller
  minimizeWindow(): Promise<void>;
  maximizeWindow(): Promise<void>;
  closeWindow(): Promise<void>;
  isWindowMaximized(): Promise<boolean>;
  // mini player window
  openMiniPlayer(): Promise<unknown>;
  closeMiniPlayer(): Promise<unknown>;
  // host key-value store
  setItem(key: string, value: string): Promise<unknown>;
  getItem(key: string): Promise<unknown>;
  removeItem(key: string): Promise<unknown>;
  // shell services: every failure becomes false
  setAutoStart(enabled: boolean): Promise<boolean>;
  getAutoStart(): Promise<boolean>;
  openExternal(url: string): Promise<boolean>;
  getPlatform(): Platform;
  // JSON fetch: every failure becomes null
  fetchJson(url: string): Promise<unknown>;
  // radio relay between the windows
  broadcastRadioState(json: string): void;
  broadcastFreqData(json: string): void;
  sendRadioCommand(cmd: string): Promise<unknown>;
  requestRadioState(): Promise<unknown>;
  // Each returns a promise that settles once the host has confirmed the
  // registration (never rejects), so a caller may wait before asking for data.
  onRadioState(cb: (json: string) => void): Promise<void>;
  onRadioExecute(cb: (cmd: string) => void): Promise<void>;
  onRadioRequestState(cb: () => void): Promise<void>;
  onFreqData(cb: (json: string) => void): Promise<void>;
  offRadioListeners(): void;
  offFreqData(): void;
}

const radioEvents = ["radio-state", "radio-execute", "radio-request-state", "radio-freq-data"] as const;
type RadioEvent = (typeof radioEvents)[number];

export function guessPlatformFromUserAgent(userAgent: string): Platform {
  const ua = userAgent.toLowerCase();
  if (ua.includes("mac")) return "darwin";
  if (ua.includes("win")) return "win32";
  return "linux";
}

function ignore(): void {}

export function createElectronAPI(host: HostTransport, userAgent = ""): ElectronAPI {
  let platform: Platform = "linux";
  const registry = new Map<RadioEvent, Unlisten[]>();
  // Bumped by each removal, so a registration confirmed after the removal that
  // should have covered it is cancelled instead of staying active.
  const generation = new Map<RadioEvent, number>();

  const call = (cmd: string, args?: Record<string, unknown>): Promise<unknown> => {
    try {
      return args ? host.invoke(cmd, args) : host.invoke(cmd);
    } catch (err) {
      return Promise.reject(err);
    }
  };
  const asBoolean = async (p: Promise<unknown>): Promise<boolean> => {
    try {
      return (await p) === true;
    } catch {
      return false;
    }
  };
  const succeeded = async (p: Promise<unknown>): Promise<boolean> => {
    try {
      await p;
      return true;
    } catch {
      return false;
    }
  };
  const fireAndForget = (cmd: string, args: Record<string, unknown>): void => {
    call(cmd, args).catch(ignore);
  };

  const register = async (event: RadioEvent, handler: (e: { payload: unknown }) => void): Promise<void> => {
    const gen = generation.get(event) ?? 0;
    let unlisten: Unlisten;
    try {
      unlisten = await host.listen(event, handler);
    } catch {
      return; // no listener registered; not reported
    }
    if ((generation.get(event) ?? 0) !== gen) {
      void Promise.resolve().then(unlisten).catch(ignore);
      return;
    }
    const list = registry.get(event);
    if (list) list.push(unlisten);
    else registry.set(event, [unlisten]);
  };

  const removeAll = (event: RadioEvent): void => {
    generation.set(event, (generation.get(event) ?? 0) + 1);
    const list = registry.get(event);
    registry.delete(event);
    for (const unlisten of list ?? []) {
      try {
        void Promise.resolve(unlisten()).catch(ignore);
      } catch {
        // a failing removal changes nothing for the page
      }
    }
  };

  const api: ElectronAPI = {
    get platform() {
      return platform;
    },
    minimizeWindow: async () => {
      await call("shell:minimize");
    },
    maximizeWindow: async () => {
      const maximized = await call("shell:is_maximized");
      await call(maximized === true ? "shell:unmaximize" : "shell:maximize");
    },
    closeWindow: async () => {
      await call("shell:close");
    },
    isWindowMaximized: async () => (await call("shell:is_maximized")) === true,
    openMiniPlayer: () => call("create_mini_player"),
    closeMiniPlayer: () => call("close_mini_player"),
    setItem: (key, value) => call("store_set", { key, value }),
    getItem: (key) => call("store_get", { key }),
    removeItem: (key) => call("store_remove", { key }),
    setAutoStart: (enabled) => succeeded(call(enabled ? "shell:autostart_enable" : "shell:autostart_disable")),
    getAutoStart: () => asBoolean(call("shell:autostart_is_enabled")),
    openExternal: (url) => succeeded(call("shell:open", { url })),
    getPlatform: () => platform,
    fetchJson: async (url) => {
      try {
        return (await call("fetch_json", { url })) ?? null;
      } catch {
        return null;
      }
    },
    broadcastRadioState: (json) => fireAndForget("relay_radio_state", { json }),
    broadcastFreqData: (json) => fireAndForget("relay_freq_data", { json }),
    sendRadioCommand: (cmd) => call("relay_radio_command", { cmd }),
    requestRadioState: () => call("request_radio_state"),
    onRadioState: (cb) => register("radio-state", (e) => cb(e.payload as string)),
    onRadioExecute: (cb) => register("radio-execute", (e) => cb(e.payload as string)),
    onRadioRequestState: (cb) => register("radio-request-state", () => cb()),
    onFreqData: (cb) => register("radio-freq-data", (e) => cb(e.payload as string)),
    offRadioListeners: () => radioEvents.forEach(removeAll),
    offFreqData: () => removeAll("radio-freq-data"),
  };

  call("get_platform").then(
    (answer) => {
      platform = typeof answer === "string" && answer !== "" ? answer : guessPlatformFromUserAgent(userAgent);
    },
    () => {
      platform = guessPlatformFromUserAgent(userAgent);
    },
  );

  return api;
}

// ---------------------------------------------------------------------------
// The page's one bridge, placed on the global scope when this module loads,
// before any store exists, and only inside the host's own pages.
// ---------------------------------------------------------------------------

declare global {
  var __ilvoHost: HostTransport | undefined;
  var electronAPI: ElectronAPI | undefined;
}

export function installBridge(): ElectronAPI | null {
  if (globalThis.electronAPI) return globalThis.electronAPI;
  const host = globalThis.__ilvoHost;
  if (!host) return null;
  const ua = typeof navigator !== "undefined" ? navigator.userAgent : "";
  globalThis.electronAPI = createElectronAPI(host, ua);
  return globalThis.electronAPI;
}

/** The page's bridge, or null when the UI runs outside the host. */
export function getBridge(): ElectronAPI | null {
  return globalThis.electronAPI ?? null;
}

installBridge();
