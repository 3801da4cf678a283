// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { LazyImage } from "./LazyImage";

// A stand-in observer that the test moves into view by hand.
class FakeObserver {
  static last: FakeObserver | null = null;
  options: IntersectionObserverInit | undefined;
  disconnected = false;
  constructor(
    private readonly callback: IntersectionObserverCallback,
    options?: IntersectionObserverInit,
  ) {
    this.options = options;
    FakeObserver.last = this;
  }
  observe() {}
  disconnect() {
    this.disconnected = true;
  }
  enter(isIntersecting: boolean) {
    this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
}

let root: HTMLElement;
const img = () => root.querySelector("img")!;

beforeEach(() => {
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  root = document.createElement("div");
  document.body.appendChild(root);
});

afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.unstubAllGlobals();
});

it("takes its address only near the visible area, then fades in once the picture settles", () => {
  act(() => render(<LazyImage src="https://cdn.example/a.jpg" />, root));
  expect(img().getAttribute("src")).toBeNull();
  expect(FakeObserver.last!.options?.rootMargin).toBe("100px");

  act(() => FakeObserver.last!.enter(false));
  expect(img().getAttribute("src")).toBeNull();

  act(() => FakeObserver.last!.enter(true));
  expect(img().getAttribute("src")).toBe("https://cdn.example/a.jpg");
  expect(FakeObserver.last!.disconnected).toBe(true);
  expect(img().classList.contains("lazy-image--settled")).toBe(false);

  // A failed picture ends its fade like a loaded one.
  act(() => void img().dispatchEvent(new Event("error")));
  expect(img().classList.contains("lazy-image--settled")).toBe(true);

  // A new address is applied at once, without another fade.
  act(() => render(<LazyImage src="https://cdn.example/b.jpg" />, root));
  expect(img().getAttribute("src")).toBe("https://cdn.example/b.jpg");
  expect(img().classList.contains("lazy-image--settled")).toBe(true);
});

it("measures its distance from the nearest scrolling box, where the margin reaches past that box's clip", () => {
  const column = document.createElement("div");
  column.style.overflowY = "auto";
  const row = document.createElement("div");
  row.style.overflowX = "auto";
  const card = document.createElement("div");
  column.append(row);
  row.append(card);
  root.append(column);

  act(() => render(<LazyImage src="https://cdn.example/a.jpg" />, card));
  expect(FakeObserver.last!.options?.root).toBe(row);
  act(() => render(null, card));

  // Outside any scrolling box the window's viewport is the root.
  act(() => render(<LazyImage src="https://cdn.example/a.jpg" />, root));
  expect(FakeObserver.last!.options?.root).toBeNull();
});
