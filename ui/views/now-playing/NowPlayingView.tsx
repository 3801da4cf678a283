import { Disc3, Headphones, Music, Pause, Play, SignalHigh, Users } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { getBridge, radioStore, useStore } from "../../player";
import type { HistoryEntry, NowPlayingInfo } from "../../player/nowPlaying";
import { promotionsUrl, stationContent } from "../../player/station";
import { AdCard } from "../promotions/AdCard";
import { emptyPromotions, startPromotionsLoad, type ActivePromotions } from "../promotions/promotions";
import { uiStore } from "../ui-store";
import { useFocusBackWhenEnabled } from "../shell/focus";
import { PlayingBars } from "../shell/PlayingBars";
import { Visualizer } from "../shell/Visualizer";
import { HomeCarousel } from "./HomeCarousel";
import { LazyImage } from "./LazyImage";
import { NoticesMarquee } from "./NoticesMarquee";
import { buildSlides } from "./slides";
import "./now-playing.css";

const stationIcon = "./assets/icon.png";
const recentStripLimit = 8;

const openLink = (url: string) => void getBridge()?.openExternal(url);

// A fresh feed per creation of the view; an answer that arrives after the
// view is gone is dropped.
function usePromotions(): ActivePromotions {
  const [promotions, setPromotions] = useState<ActivePromotions>(emptyPromotions);
  useEffect(() => {
    const bridge = getBridge();
    return startPromotionsLoad(
      {
        fetchJson: bridge ? (url) => bridge.fetchJson(url) : undefined,
        pageFetch: typeof fetch === "function" ? (input, init) => fetch(input, init) : undefined,
        promotionsUrl,
      },
      setPromotions,
    );
  }, []);
  return promotions;
}

// ---- hero ------------------------------------------------------------------

function Artwork({ nowPlaying, isPlaying }: { nowPlaying: NowPlayingInfo | null; isPlaying: boolean }) {
  const art = nowPlaying?.artUrl ?? "";
  return (
    <div class={`hero-art${isPlaying ? " hero-art--playing" : ""}`}>
      {isPlaying && <div class="hero-art__glow" />}
      <div class="hero-art__frame" data-testid="hero-artwork">
        {art ? (
          <LazyImage src={art} class="hero-art__image" testId="hero-artwork-image" />
        ) : (
          <div class="hero-art__placeholder" data-testid="hero-artwork-placeholder">
            <img src={stationIcon} alt="" draggable={false} />
            <span>Ilvo FM</span>
          </div>
        )}
      </div>
      {/* Beside the frame, not in it: a background blur inside the frame's
          rounded clip makes a software compositor redraw the whole window on
          every frame. */}
      {isPlaying && (
        <div class="hero-art__badge" data-testid="hero-playing-badge">
          <PlayingBars count={4} height={12} barWidth={2} />
          Playing
        </div>
      )}
    </div>
  );
}

function Badge({ icon, children, testId }: { icon: ComponentChildren; children: ComponentChildren; testId: string }) {
  return (
    <span class="hero-badge" data-testid={testId}>
      {icon}
      {children}
    </span>
  );
}

function Hero() {
  const nowPlaying = useStore(radioStore, (s) => s.nowPlaying);
  const isPlaying = useStore(radioStore, (s) => s.isPlaying);
  const isLoading = useStore(radioStore, (s) => s.isLoading);
  const play = useRef<HTMLButtonElement>(null);
  useFocusBackWhenEnabled(play, isLoading);
  const listeners = nowPlaying?.listeners ?? 0;

  return (
    <section class="hero" data-testid="hero">
      <Artwork nowPlaying={nowPlaying} isPlaying={isPlaying} />
      <div class="hero-details">
        <div class="hero-live">
          <span class="hero-live__dot" />
          Live Broadcast
        </div>
        <div>
          <h1 class="hero-title" data-testid="hero-title">
            <bdi>{nowPlaying ? nowPlaying.title : "Ilvo FM"}</bdi>
          </h1>
          <p class="hero-artist" data-testid="hero-artist">
            <bdi>{nowPlaying ? nowPlaying.artist : "Lunvar"}</bdi>
          </p>
          {nowPlaying?.album && (
            <p class="hero-album" data-testid="hero-album">
              <Music size={12} />
              <span>
                <bdi>{nowPlaying.album}</bdi>
              </span>
            </p>
          )}
        </div>
        <div class="hero-visualizer">
          <Visualizer width={1000} height={100} isPlaying={isPlaying} />
        </div>
        <div class="hero-badges">
          {listeners > 0 && (
            <Badge testId="hero-listeners" icon={<Users size={12} color="var(--saffron)" />}>
              {listeners} listeners
            </Badge>
          )}
          <Badge testId="hero-streaming" icon={<SignalHigh size={12} color="#22C55E" />}>
            24/7 Streaming
          </Badge>
          <Badge testId="hero-genre" icon={<Headphones size={12} color="var(--gold)" />}>
            {stationContent.genre}
          </Badge>
        </div>
        <button
          ref={play}
          type="button"
          class={`hero-play${isPlaying ? " hero-play--playing" : ""}`}
          data-testid="hero-play"
          disabled={isLoading}
          aria-label={isLoading ? "Connecting" : undefined}
          aria-busy={isLoading}
          onClick={() => radioStore.getState().togglePlay()}
        >
          {isPlaying ? <Pause size={16} /> : <Play size={16} />}
          {isPlaying ? "Pause Stream" : "Play Live"}
        </button>
      </div>
    </section>
  );
}

// ---- recently played -------------------------------------------------------

function RecentCard({ entry }: { entry: HistoryEntry }) {
  return (
    <div class="recent-card" data-testid="recent-card">
      <span class="recent-card__thumb">
        {entry.artUrl ? (
          <LazyImage src={entry.artUrl} class="recent-card__image" />
        ) : (
          <span class="recent-card__placeholder">
            <Disc3 size={14} />
          </span>
        )}
      </span>
      <span class="recent-card__text">
        <span class="recent-card__title">
          <bdi>{entry.title}</bdi>
        </span>
        <span class="recent-card__artist">
          <bdi>{entry.artist}</bdi>
        </span>
      </span>
      <span class="recent-card__time">{entry.playedAt}</span>
    </div>
  );
}

// A mouse has only a vertical wheel, and the row hides its scrollbar: over the
// row, the wheel turns sideways while the row can still move that way, and
// goes back to the page at either end. Sideways wheels and touchpad swipes
// (mostly deltaX) are the browser's own.
function wheelRowSideways(event: WheelEvent) {
  const row = event.currentTarget as HTMLElement;
  if (event.ctrlKey || Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
  // Wheels that count in lines or pages are turned into pixels.
  const unit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 16 : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? row.clientWidth : 1;
  const step = event.deltaY * unit;
  const room = step > 0 ? row.scrollWidth - row.clientWidth - row.scrollLeft : row.scrollLeft;
  // Less than a pixel left counts as the end: scroll positions can be fractional.
  if (room < 1) return;
  event.preventDefault();
  row.scrollLeft += step;
}

function RecentlyPlayed({ history }: { history: readonly HistoryEntry[] }) {
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = row.current;
    if (!element) return;
    // Not passive: the handler takes the wheel from the page.
    element.addEventListener("wheel", wheelRowSideways, { passive: false });
    return () => element.removeEventListener("wheel", wheelRowSideways);
  }, []);

  return (
    <section class="recent" data-testid="recently-played">
      <h2 class="np-heading" id="recent-heading">
        Recently Played
      </h2>
      {/* Focusable, so the arrow keys scroll the row: it has no scrollbar and nothing in it takes the focus. */}
      <div class="recent__row" ref={row} tabIndex={0} role="region" aria-labelledby="recent-heading" data-testid="recent-row">
        {history.slice(0, recentStripLimit).map((entry, i) => (
          <RecentCard key={i} entry={entry} />
        ))}
      </div>
    </section>
  );
}

// ---- view ------------------------------------------------------------------

export function NowPlayingView() {
  const promotions = usePromotions();
  const mode = useStore(uiStore, (s) => s.carouselMode);
  const underDialog = useStore(uiStore, (s) => s.showSleepModal);
  const nowPlaying = useStore(radioStore, (s) => s.nowPlaying);
  const history = useStore(radioStore, (s) => s.history);
  const slides = buildSlides(mode, promotions.banners, nowPlaying, history);
  const adsOnly = mode === "ads-only";
  const carouselHeading = adsOnly ? "Promotions" : "Now, Recent & Promotions";

  return (
    <div class="now-playing" data-testid="now-playing-view">
      {promotions.notices.length > 0 && <NoticesMarquee notices={promotions.notices} />}
      <Hero />
      {slides.length > 0 && (
        <section data-testid="carousel-section">
          <h2 class="np-heading" data-testid="carousel-heading">
            {carouselHeading}
          </h2>
          <HomeCarousel slides={slides} openLink={openLink} label={carouselHeading} paused={underDialog} />
        </section>
      )}
      {promotions.ads.length > 0 && (
        <section data-testid="ads-section">
          <h2 class="np-heading np-heading--ads" data-testid="ads-heading">
            From Ilvo FM
          </h2>
          <div class="ads-list">
            {promotions.ads.map((ad, i) => (
              <AdCard key={`${i}:${ad.id}`} ad={ad} openLink={openLink} />
            ))}
          </div>
        </section>
      )}
      {!adsOnly && history.length > 0 && <RecentlyPlayed history={history} />}
    </div>
  );
}
