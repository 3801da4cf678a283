import { createStore, type StoreApi } from "zustand/vanilla";

// ---- types ----

export type Tab = "home" | "schedule" | "history" | "settings";
export type Theme = "dark" | "light";
export type VisualizerStyle = "bars" | "smooth" | "circles" | "waveform";
export type CarouselMode = "recent-with-ads" | "ads-only";

export interface UiState {
  activeTab: Tab;
  showSleepModal: boolean;
  /** The stored text is taken as it is, so it may hold something else than the two themes. */
  theme: Theme | string;
  visualizerStyle: VisualizerStyle | string;
  devModeUnlocked: boolean;
  devTapCount: number;
  carouselMode: CarouselMode | string;

  setActiveTab(tab: Tab): void;
  setShowSleepModal(show: boolean): void;
  toggleTheme(): void;
  setVisualizerStyle(style: VisualizerStyle): void;
  setCarouselMode(mode: CarouselMode): void;
  tapVersion(): void;
  lockDevMode(): void;
}

export type UiStore = StoreApi<UiState>;

export const STORAGE_KEYS = {
  theme: "ilvo_theme",
  visualizerStyle: "ilvo_visualizer_style",
  carouselMode: "ilvo_carousel_mode",
  devUnlocked: "ilvo_dev_unlocked",
} as const;

/** Taps on the version line that unlock the developer options. */
export const DEV_UNLOCK_TAPS = 7;

/** The subset of the Web Storage interface the store uses. */
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

// ---- storage access that never throws ----
// Local storage can be missing or refuse access (disabled, quota); the
// preferences then live only as long as the window.

function read(storage: KeyValueStorage | null, key: string): string | null {
  try {
    const v = storage?.getItem(key);
    return v ? v : null;
  } catch {
    return null;
  }
}

function write(storage: KeyValueStorage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    /* the field changes all the same */
  }
}

function remove(storage: KeyValueStorage | null, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    /* the field changes all the same */
  }
}

/** The page's local storage, or null where touching it throws. */
export function pageStorage(): KeyValueStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// ---- store ----

/** Preferences are read once, here; later changes by another window are not picked up. */
export function createUiStore(storage: KeyValueStorage | null = pageStorage()): UiStore {
  return createStore<UiState>()((set, get) => ({
    activeTab: "home",
    showSleepModal: false,
    theme: read(storage, STORAGE_KEYS.theme) ?? "dark",
    visualizerStyle: read(storage, STORAGE_KEYS.visualizerStyle) ?? "bars",
    devModeUnlocked: read(storage, STORAGE_KEYS.devUnlocked) === "1",
    devTapCount: 0,
    carouselMode: read(storage, STORAGE_KEYS.carouselMode) ?? "recent-with-ads",

    setActiveTab: (activeTab) => set({ activeTab }),
    setShowSleepModal: (showSleepModal) => set({ showSleepModal }),

    toggleTheme() {
      const theme: Theme = get().theme === "dark" ? "light" : "dark";
      write(storage, STORAGE_KEYS.theme, theme);
      set({ theme });
    },

    setVisualizerStyle(visualizerStyle) {
      write(storage, STORAGE_KEYS.visualizerStyle, visualizerStyle);
      set({ visualizerStyle });
    },

    setCarouselMode(carouselMode) {
      write(storage, STORAGE_KEYS.carouselMode, carouselMode);
      set({ carouselMode });
    },

    tapVersion() {
      const { devModeUnlocked, devTapCount } = get();
      if (devModeUnlocked) return;
      const count = devTapCount + 1;
      if (count >= DEV_UNLOCK_TAPS) {
        write(storage, STORAGE_KEYS.devUnlocked, "1");
        set({ devModeUnlocked: true, devTapCount: 0 });
      } else {
        set({ devTapCount: count });
      }
    },

    lockDevMode() {
      remove(storage, STORAGE_KEYS.devUnlocked);
      set({ devModeUnlocked: false, devTapCount: 0 });
    },
  }));
}

/** The page's one UiStore. */
export const uiStore: UiStore = createUiStore();
