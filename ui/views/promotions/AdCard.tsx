import { ExternalLink } from "lucide-preact";
import { useId } from "preact/hooks";
import { LazyImage } from "../now-playing/LazyImage";
import type { Ad } from "./promotions";
import "./promotions.css";

export function AdCard({ ad, openLink }: { ad: Ad; openLink: (url: string) => void }) {
  // Every card's button says much the same ("Learn More"); the title tells them apart.
  const titleId = useId();
  return (
    <div class="ad-card" data-testid="ad-card">
      {ad.imageUrl && (
        <div class="ad-card__thumb" data-testid="ad-card-thumb">
          <LazyImage src={ad.imageUrl} class="ad-card__image" />
        </div>
      )}
      <div class="ad-card__text">
        <div class="ad-card__title" data-testid="ad-card-title" id={titleId}>
          <bdi>{ad.title}</bdi>
        </div>
        {ad.description && (
          <div class="ad-card__description" data-testid="ad-card-description">
            <bdi>{ad.description}</bdi>
          </div>
        )}
      </div>
      {ad.linkUrl && (
        <button
          type="button"
          class="ad-card__button"
          data-testid="ad-card-button"
          aria-describedby={titleId}
          onClick={() => openLink(ad.linkUrl)}
        >
          <span class="ad-card__label">{ad.buttonLabel || "Learn More"}</span>
          <ExternalLink size={10} class="ad-card__glyph" />
        </button>
      )}
    </div>
  );
}
