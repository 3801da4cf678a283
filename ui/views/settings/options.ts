import type { CarouselMode, VisualizerStyle } from "../ui-store";

export interface Option<T extends string> {
  value: T;
  label: string;
  description: string;
}

export const visualizerStyles: readonly Option<VisualizerStyle>[] = [
  { value: "bars", label: "Classic Bars", description: "Traditional vertical bars responding to frequency." },
  { value: "smooth", label: "Smooth Curve", description: "Flowing waveform visualization." },
  { value: "circles", label: "Circles", description: "Circular ripple effect visualization." },
  { value: "waveform", label: "Waveform", description: "Detailed waveform with peak indicators." },
];

export const carouselModes: readonly Option<CarouselMode>[] = [
  {
    value: "recent-with-ads",
    label: "Recent + Ads",
    description: "Shows now-playing art, promotion banners, and song history thumbnails together.",
  },
  {
    value: "ads-only",
    label: "Ads Only",
    description:
      "Carousel shows only promotion banners from ads.json. History strip is hidden. Useful for testing promotional content.",
  },
];

// A stored value outside the known ones falls to the last label of each list.
export function styleLabel(style: string): string {
  if (style === "bars") return "Classic Bars";
  if (style === "smooth") return "Smooth Curve";
  if (style === "circles") return "Circles";
  return "Waveform";
}

export function carouselLabel(mode: string): string {
  return mode === "ads-only" ? "Ads Only" : "Recent + Ads";
}

export const unlockTaps = 7;

// "(6 taps to unlock)" … "(1 tap to unlock)"; nothing before the first tap.
export function tapHint(tapCount: number): string {
  if (tapCount <= 0) return "";
  const left = unlockTaps - tapCount;
  return `(${left} tap${left === 1 ? "" : "s"} to unlock)`;
}
