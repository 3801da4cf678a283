// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { LazyImage } from "./LazyImage";

// A stand-in observer that the test moves into view by hand.
class FakeObserver {
  static last: FakeObserver | null = null;
  static all: FakeObserver[] = [];
  options: IntersectionObserverInit | undefined;
  target: Element | null = null;
  disconnected = false;
  constructor(
    private readonly callback: IntersectionObserverCallback,
    options?: IntersectionObserverInit,
  ) {
    this.options = options;
    FakeObserver.last = this;
    FakeObserver.all.push(this);
  }
  observe(target: Element) {
    this.target = target;
  }
  disconnect() {
    this.disconnected = true;
  }
  enter(isIntersecting: boolean) {
    this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
}

let root: HTMLElement;
const img = (within: Element = root) => within.querySelector("img")!;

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

it("inside nested scrolling boxes each box is measured against the next, and all must be near", () => {
  const column = document.createElement("div");
  column.style.overflowY = "auto";
  const row = document.createElement("div");
  row.style.overflowX = "auto";
  const card = document.createElement("div");
  column.append(row);
  row.append(card);
  root.append(column);
  FakeObserver.all = [];

  act(() => render(<LazyImage src="https://cdn.example/a.jpg" />, card));
  const chain = FakeObserver.all.map((o) => [o.target, o.options?.root ?? null, o.options?.rootMargin]);
  expect(chain).toEqual([
    [img(card), row, "100px"],
    [row, column, "100px"],
    [column, null, "100px"],
  ]);

  // The card is near its row, but the row is still far below the column's visible part.
  act(() => FakeObserver.all[0].enter(true));
  act(() => FakeObserver.all[2].enter(true));
  expect(img(card).getAttribute("src")).toBeNull();
  act(() => FakeObserver.all[1].enter(true));
  expect(img(card).getAttribute("src")).toBe("https://cdn.example/a.jpg");
  expect(FakeObserver.all.every((o) => o.disconnected)).toBe(true);
  act(() => render(null, card));
});
