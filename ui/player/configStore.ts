import { createStore, type StoreApi } from "zustand/vanilla";
import type { ElectronAPI } from "./bridge";
import { consoleLogger, type Logger } from "./log";
import {
  defaultNowPlayingInterval,
  defaultStationConfig,
  remoteConfigPagePath,
  remoteConfigUrl,
  type StationConfig,
} from "./station";

// ---------------------------------------------------------------------------
// ConfigStore: the active station configuration. Built-in values at creation,
// replaced once by the maker's remote copy when that has the right shape.
// ---------------------------------------------------------------------------

export interface ConfigState extends StationConfig {
  loaded: boolean;
  source: "default" | "remote";
  init(): Promise<void>;
}

export type ConfigStore = StoreApi<ConfigState>;

export interface ConfigDeps {
  getBridge(): ElectronAPI | null;
  /** The page's own HTTP fetch, or null when the page has none. */
  fetch: ((url: string) => Promise<Response>) | null;
  /** Address of the page, whose origin serves the UI documents (road without a bridge). */
  pageUrl(): string;
  log: Logger;
}

const groups = ["stream", "api", "embeds", "social", "contact", "app"] as const;

function isEmptyValue(v: unknown): boolean {
  return v === undefined || v === null || v === false || v === 0 || v === "";
}

/** The shape check: an object holding all six groups, none of them empty. */
export function isStationConfig(doc: unknown): doc is StationConfig {
  if (typeof doc !== "object" || doc === null || Array.isArray(doc)) return false;
  const record = doc as Record<string, unknown>;
  return groups.every((g) => !isEmptyValue(record[g]));
}

function isHttpUrl(v: unknown): v is string {
  return typeof v === "string" && /^https?:\/\//i.test(v);
}

/** The stream to play: the active primary, or the built-in one when unusable. */
export function streamUrlOf(config: Partial<StationConfig>): string {
  const primary = config.stream?.primary;
  return isHttpUrl(primary) ? primary : defaultStationConfig.stream.primary;
}

/** The now-playing service: the active one, or the built-in one when unusable. */
export function nowPlayingUrlOf(config: Partial<StationConfig>): string {
  const url = config.api?.nowPlaying;
  return isHttpUrl(url) ? url : defaultStationConfig.api.nowPlaying;
}

/** The poll period: the active interval, 15000 ms when missing, zero or not a positive number. */
export function pollIntervalOf(config: Partial<StationConfig>): number {
  const ms = config.app?.nowPlayingInterval;
  return typeof ms === "number" && Number.isFinite(ms) && ms > 0 ? ms : defaultNowPlayingInterval;
}

function defaultsFields(): StationConfig {
  return {
    version: undefined,
    updatedAt: undefined,
    stream: defaultStationConfig.stream,
    api: defaultStationConfig.api,
    embeds: defaultStationConfig.embeds,
    social: defaultStationConfig.social,
    contact: defaultStationConfig.contact,
    app: defaultStationConfig.app,
  };
}

// A number or a flag is still a version the station wrote; only an absent or
// empty value is "(none)".
function describe(v: unknown): string {
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  return typeof v === "string" && v !== "" ? v : "(none)";
}

async function fetchFromPage(deps: ConfigDeps): Promise<unknown> {
  if (!deps.fetch) return null;
  const res = await deps.fetch(new URL(remoteConfigPagePath, deps.pageUrl()).toString());
  if (!res.ok) return null;
  return await res.json();
}

export function createConfigStore(deps: ConfigDeps): ConfigStore {
  const { log } = deps;
  return createStore<ConfigState>()((set) => ({
    ...defaultsFields(),
    loaded: false,
    source: "default",
    init: async () => {
      try {
        const bridge = deps.getBridge();
        const doc = bridge?.fetchJson ? await bridge.fetchJson(remoteConfigUrl) : await fetchFromPage(deps);
        if (isStationConfig(doc)) {
          set({
            version: doc.version,
            updatedAt: doc.updatedAt,
            stream: doc.stream,
            api: doc.api,
            embeds: doc.embeds,
            social: doc.social,
            contact: doc.contact,
            app: doc.app,
            loaded: true,
            source: "remote",
          });
          log.info("[RemoteConfig] Loaded from remote:", describe(doc.version), describe(doc.updatedAt));
          return;
        }
        log.warn("[RemoteConfig] Remote payload invalid — using hardcoded defaults");
      } catch (err) {
        log.warn("[RemoteConfig] Fetch failed — using hardcoded defaults:", err);
      }
      set({ ...defaultsFields(), loaded: true, source: "default" });
    },
  }));
}

export function defaultConfigDeps(getBridge: () => ElectronAPI | null): ConfigDeps {
  return {
    getBridge,
    fetch: typeof fetch === "function" ? (url) => fetch(url) : null,
    pageUrl: () => (typeof location !== "undefined" ? location.href : "http://localhost/"),
    log: consoleLogger,
  };
}
