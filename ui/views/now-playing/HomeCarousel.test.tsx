// @vitest-environment happy-dom
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HomeCarousel, slideInterval } from "./HomeCarousel";
import type { CarouselSlide } from "./slides";

const slide = (n: number): CarouselSlide => ({
  imageUrl: `https://cdn.example/${n}.jpg`,
  title: `Slide ${n}`,
  subtitle: "",
  linkUrl: "",
  isPromotion: false,
});
const slides = (n: number) => Array.from({ length: n }, (_, i) => slide(i + 1));

let root: HTMLElement;
const position = () => root.querySelector('[data-testid="carousel"]')?.getAttribute("data-position");
const click = (testId: string) => act(() => (root.querySelector(`[data-testid="${testId}"]`) as HTMLElement).click());
const show = (list: CarouselSlide[]) => act(() => render(<HomeCarousel slides={list} openLink={() => {}} />, root));
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  root = document.createElement("div");
  document.body.appendChild(root);
});

afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

describe("HomeCarousel timer", () => {
  it("moves on every 5000 ms and wraps after the last slide", () => {
    show(slides(3));
    expect(position()).toBe("0");
    wait(slideInterval - 1);
    expect(position()).toBe("0");
    wait(1);
    expect(position()).toBe("1");
    wait(2 * slideInterval);
    expect(position()).toBe("0");
  });

  it("keeps its rhythm when arrows are clicked", () => {
    show(slides(3));
    wait(4000);
    click("carousel-next");
    expect(position()).toBe("1");
    wait(1000); // the step due at 5000 ms still comes
    expect(position()).toBe("2");
  });

  it("starts afresh when the number of slides changes", () => {
    show(slides(3));
    wait(4000);
    show(slides(4));
    wait(1000);
    expect(position()).toBe("0");
    wait(4000);
    expect(position()).toBe("1");
  });

  it("has no timer and no controls with one slide, and draws nothing with none", () => {
    show(slides(1));
    wait(3 * slideInterval);
    expect(position()).toBe("0");
    expect(root.querySelector('[data-testid="carousel-next"]')).toBeNull();
    show([]);
    expect(root.querySelector('[data-testid="carousel"]')).toBeNull();
  });

  it("rests while paused and starts a full interval afresh when let go", () => {
    const showPaused = (paused: boolean) => act(() => render(<HomeCarousel slides={slides(3)} openLink={() => {}} paused={paused} />, root));
    showPaused(true);
    wait(3 * slideInterval);
    expect(position()).toBe("0");
    showPaused(false);
    wait(slideInterval - 1);
    expect(position()).toBe("0");
    wait(1);
    expect(position()).toBe("1");
  });

  it("goes back to the first slide when the list shrinks below the position", () => {
    show(slides(4));
    click("carousel-prev");
    expect(position()).toBe("3");
    show(slides(2));
    expect(position()).toBe("0");
    expect(root.querySelectorAll('[data-current="true"]')).toHaveLength(1);
  });
});

describe("HomeCarousel keyboard focus when the list changes under it", () => {
  const promo = (n: number): CarouselSlide => ({ ...slide(n), isPromotion: true, linkUrl: `https://example.com/${n}` });
  const focused = () => document.activeElement?.getAttribute("data-testid");
  const focus = (selector: string) => act(() => (root.querySelector(selector) as HTMLElement).focus());

  it.each([
    { name: "the last dot goes with a shorter list", before: slides(6), focusOn: '[data-testid="carousel-dot"]:last-child', after: slides(5), want: "carousel-next" },
    { name: "the current slide loses its link", before: [promo(1), slide(2), slide(3)], focusOn: '[data-current="true"] [data-testid="carousel-slide-link"]', after: [slide(2), slide(3)], want: "carousel-next" },
    { name: "arrows and dots go with a single slide", before: slides(3), focusOn: '[data-testid="carousel-next"]', after: [promo(9)], want: "carousel-slide-link" },
  ])("$name", ({ before, focusOn, after, want }) => {
    show(before);
    focus(focusOn);
    expect(root.querySelector('[data-testid="carousel"]')!.contains(document.activeElement)).toBe(true);
    show(after);
    expect(focused()).toBe(want);
  });
});
