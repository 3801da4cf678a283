import { describe, expect, it } from "vitest";
import { buildSlides } from "./slides";

const banner = (id: string, linkUrl = "") => ({
  id,
  imageUrl: `https://cdn.example/${id}.jpg`,
  title: `Banner ${id}`,
  subtitle: "",
  linkUrl,
});
const track = (n: number, art = true) => ({
  title: `Song ${n}`,
  artist: `Artist ${n}`,
  artUrl: art ? `https://radio.example/art/${n}.jpg` : "",
});
const nowPlaying = { ...track(0), album: "", listeners: 3 };

describe("buildSlides", () => {
  it("mixes the current track, the banners and four history slides in that order", () => {
    const history = [track(1), track(2, false), track(3), track(4), track(5), track(6), track(7)];
    const slides = buildSlides("recent-with-ads", [banner("b1", "https://x.example")], nowPlaying, history);
    expect(slides.map((s) => s.title)).toEqual(["Song 0", "Banner b1", "Song 1", "Song 3", "Song 4", "Song 5"]);
    expect(slides.map((s) => s.isPromotion)).toEqual([false, true, false, false, false, false]);
    expect(slides[0]).toMatchObject({ subtitle: "Artist 0", linkUrl: "" });
    expect(slides[1].linkUrl).toBe("https://x.example");
  });

  it("leaves out the current track without artwork, and any unknown mode mixes", () => {
    const slides = buildSlides("something-else", [], { ...nowPlaying, artUrl: "" }, [track(1)]);
    expect(slides.map((s) => s.title)).toEqual(["Song 1"]);
  });

  it("shows only banners in ads-only mode, none when there are no banners", () => {
    expect(buildSlides("ads-only", [banner("b1"), banner("b2")], nowPlaying, [track(1)]).map((s) => s.title)).toEqual([
      "Banner b1",
      "Banner b2",
    ]);
    expect(buildSlides("ads-only", [], nowPlaying, [track(1)])).toEqual([]);
  });

  it("is empty before anything has arrived", () => {
    expect(buildSlides("recent-with-ads", [], null, [])).toEqual([]);
  });
});
