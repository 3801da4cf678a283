import { describe, expect, test } from "vitest";
import { createUiStore, type KeyValueStorage } from "./ui-store";

function memory(init: Record<string, string> = {}) {
  const data = new Map(Object.entries(init));
  const storage: KeyValueStorage = {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
  return { data, storage };
}

const throwing: KeyValueStorage = {
  getItem: () => {
    throw new Error("SecurityError");
  },
  setItem: () => {
    throw new Error("QuotaExceededError");
  },
  removeItem: () => {
    throw new Error("SecurityError");
  },
};

describe("UiStore initial values", () => {
  test.each([
    ["nothing stored", {}, { theme: "dark", visualizerStyle: "bars", carouselMode: "recent-with-ads", devModeUnlocked: false }],
    [
      "stored texts taken unchanged",
      { ilvo_theme: "light", ilvo_visualizer_style: "abc", ilvo_carousel_mode: "ads-only", ilvo_dev_unlocked: "1" },
      { theme: "light", visualizerStyle: "abc", carouselMode: "ads-only", devModeUnlocked: true },
    ],
    [
      "empty entries give the initial values",
      { ilvo_theme: "", ilvo_visualizer_style: "", ilvo_carousel_mode: "", ilvo_dev_unlocked: "" },
      { theme: "dark", visualizerStyle: "bars", carouselMode: "recent-with-ads", devModeUnlocked: false },
    ],
    ["only \"1\" unlocks", { ilvo_dev_unlocked: "true" }, { devModeUnlocked: false }],
  ])("%s", (_name, stored, want) => {
    const s = createUiStore(memory(stored).storage).getState();
    expect(s).toMatchObject({ activeTab: "home", showSleepModal: false, devTapCount: 0, ...want });
  });

  test("a storage that throws gives the initial values and the store still works", () => {
    const store = createUiStore(throwing);
    expect(store.getState()).toMatchObject({ theme: "dark", visualizerStyle: "bars", devModeUnlocked: false });
    store.getState().toggleTheme();
    store.getState().setVisualizerStyle("smooth");
    store.getState().setCarouselMode("ads-only");
    for (let i = 0; i < 7; i++) store.getState().tapVersion();
    expect(store.getState()).toMatchObject({ theme: "light", visualizerStyle: "smooth", carouselMode: "ads-only", devModeUnlocked: true });
    store.getState().lockDevMode();
    expect(store.getState().devModeUnlocked).toBe(false);
  });

  test("no storage at all", () => {
    expect(createUiStore(null).getState().theme).toBe("dark");
  });
});

describe("UiStore setters", () => {
  test("write the storage before the field changes", () => {
    const { data, storage } = memory();
    const seen: string[] = [];
    const store = createUiStore({
      ...storage,
      setItem(k, v) {
        const s = store.getState();
        seen.push(`${k}=${v} while ${String(s.theme)}/${String(s.visualizerStyle)}/${String(s.carouselMode)}`);
        storage.setItem(k, v);
      },
    });
    store.getState().toggleTheme();
    store.getState().setVisualizerStyle("circles");
    store.getState().setCarouselMode("ads-only");
    expect(seen).toEqual([
      "ilvo_theme=light while dark/bars/recent-with-ads",
      "ilvo_visualizer_style=circles while light/bars/recent-with-ads",
      "ilvo_carousel_mode=ads-only while light/circles/recent-with-ads",
    ]);
    expect(Object.fromEntries(data)).toEqual({ ilvo_theme: "light", ilvo_visualizer_style: "circles", ilvo_carousel_mode: "ads-only" });
  });

  test.each([
    ["dark", "light"],
    ["light", "dark"],
    ["abc", "dark"],
  ])("toggleTheme from stored %s gives %s", (from, to) => {
    const { data, storage } = memory({ ilvo_theme: from });
    const store = createUiStore(storage);
    store.getState().toggleTheme();
    expect(store.getState().theme).toBe(to);
    expect(data.get("ilvo_theme")).toBe(to);
  });

  test("tab and sleep dialog are not stored", () => {
    const { data, storage } = memory();
    const store = createUiStore(storage);
    store.getState().setActiveTab("history");
    store.getState().setShowSleepModal(true);
    expect(store.getState()).toMatchObject({ activeTab: "history", showSleepModal: true });
    expect(data.size).toBe(0);
  });
});

describe("developer-mode unlock", () => {
  test("the seventh tap unlocks and stores it; later taps change nothing; a new store keeps it", () => {
    const { data, storage } = memory();
    const store = createUiStore(storage);
    const counts: number[] = [];
    for (let i = 0; i < 6; i++) {
      store.getState().tapVersion();
      counts.push(store.getState().devTapCount);
    }
    expect(counts).toEqual([1, 2, 3, 4, 5, 6]);
    expect(data.has("ilvo_dev_unlocked")).toBe(false);
    store.getState().tapVersion();
    expect(store.getState()).toMatchObject({ devModeUnlocked: true, devTapCount: 0 });
    expect(data.get("ilvo_dev_unlocked")).toBe("1");
    store.getState().tapVersion();
    expect(store.getState()).toMatchObject({ devModeUnlocked: true, devTapCount: 0 });
    expect(createUiStore(storage).getState().devModeUnlocked).toBe(true);
  });

  test("six taps are forgotten by a new store", () => {
    const { storage } = memory();
    const first = createUiStore(storage);
    for (let i = 0; i < 6; i++) first.getState().tapVersion();
    const second = createUiStore(storage);
    second.getState().tapVersion();
    expect(second.getState()).toMatchObject({ devModeUnlocked: false, devTapCount: 1 });
  });

  test("lockDevMode removes the key and resets the count", () => {
    const { data, storage } = memory({ ilvo_dev_unlocked: "1", ilvo_theme: "light" });
    const store = createUiStore(storage);
    store.getState().lockDevMode();
    expect(store.getState()).toMatchObject({ devModeUnlocked: false, devTapCount: 0 });
    expect(Object.fromEntries(data)).toEqual({ ilvo_theme: "light" });
    expect(createUiStore(storage).getState().devModeUnlocked).toBe(false);
  });
});
