import type { Banner } from "../promotions/promotions";

export interface CarouselSlide {
  imageUrl: string;
  title: string;
  subtitle: string;
  linkUrl: string;
  isPromotion: boolean;
}

export type CarouselMode = "recent-with-ads" | "ads-only" | string;

interface TrackLike {
  title: string;
  artist: string;
  artUrl: string;
}

// Track slides in the mixed carousel are limited so banners stay visible.
const historySlideLimit = 4;

function trackSlide(track: TrackLike): CarouselSlide {
  return { imageUrl: track.artUrl, title: track.title, subtitle: track.artist, linkUrl: "", isPromotion: false };
}

function bannerSlide(banner: Banner): CarouselSlide {
  return {
    imageUrl: banner.imageUrl,
    title: banner.title,
    subtitle: banner.subtitle,
    linkUrl: banner.linkUrl,
    isPromotion: true,
  };
}

// The carousel's slides for the current state; rebuilt on every draw so it
// follows the track and the history as they change.
export function buildSlides(
  mode: CarouselMode,
  banners: readonly Banner[],
  nowPlaying: TrackLike | null | undefined,
  history: readonly TrackLike[],
): CarouselSlide[] {
  const promotions = banners.map(bannerSlide);
  if (mode === "ads-only") return promotions;
  const current = nowPlaying && nowPlaying.artUrl ? [trackSlide(nowPlaying)] : [];
  const recent = history
    .filter((entry) => entry.artUrl)
    .slice(0, historySlideLimit)
    .map(trackSlide);
  return [...current, ...promotions, ...recent];
}
