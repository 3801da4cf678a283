import { ChevronLeft, ChevronRight, ExternalLink } from "lucide-preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { useFocusKeptInside } from "../shell/focus";
import { LazyImage } from "./LazyImage";
import type { CarouselSlide } from "./slides";

export const slideInterval = 5000;
// The slides cross-fade over 700 ms (now-playing.css). Until halfway through,
// the outgoing picture is most of what shows, so it keeps the clicks: a click
// on the link button there opens the banner the listener sees. Past halfway
// it is mostly gone and gives them up, also when the position has moved on
// again meanwhile (then no slide takes clicks until the newest is halfway in).
const clickHandOverMs = 350;

interface HomeCarouselProps {
  slides: readonly CarouselSlide[];
  openLink: (url: string) => void;
  /** The carousel's name for screen readers (the heading above it). */
  label?: string;
  /**
   * The timer rests while set: under the sleep dialog's blurred backdrop each
   * cross-fade would cost a blur of the whole window on every frame, where
   * the engine composites on the CPU.
   */
  paused?: boolean;
}

interface SlideProps {
  slide: CarouselSlide;
  current: boolean;
  /** Takes pointer clicks; follows `current` halfway through the fade. */
  clickable: boolean;
  /** "2 of 5" */
  place: string;
  openLink: (url: string) => void;
}

function Slide({ slide, current, clickable, place, openLink }: SlideProps) {
  return (
    <div
      class={`carousel__slide${current ? " carousel__slide--current" : ""}${clickable ? " carousel__slide--clickable" : ""}`}
      data-testid="carousel-slide"
      data-current={current ? "true" : "false"}
      aria-hidden={!current}
      role="group"
      aria-roledescription="slide"
      aria-label={place}
    >
      <LazyImage src={slide.imageUrl} class="carousel__image" />
      <div class="carousel__shade" />
      <div class="carousel__caption">
        <div class="carousel__title" data-testid="carousel-slide-title">
          <bdi>{slide.title}</bdi>
        </div>
        {slide.subtitle && (
          <div class="carousel__subtitle" data-testid="carousel-slide-subtitle">
            <bdi>{slide.subtitle}</bdi>
          </div>
        )}
      </div>
      {slide.isPromotion && slide.linkUrl && (
        <button
          type="button"
          class="carousel__link"
          data-testid="carousel-slide-link"
          tabIndex={current ? 0 : -1}
          aria-label={`Open ${slide.title}`}
          onClick={() => openLink(slide.linkUrl)}
        >
          <ExternalLink size={12} />
        </button>
      )}
    </div>
  );
}

// A slide that stops being current turns invisible and leaves the tab order,
// but an element in it keeps the keyboard focus, and Enter would still open
// the hidden banner. The focus moves to the new slide's link, or to Next when
// that slide has none; the page is not scrolled to it, as the move was not the
// user's.
function keepFocusOnScreen(carousel: HTMLElement | null) {
  const focused = document.activeElement;
  if (!carousel || !focused) return;
  const slide = focused.closest(".carousel__slide");
  if (!slide || !carousel.contains(slide) || slide.classList.contains("carousel__slide--current")) return;
  const target =
    carousel.querySelector<HTMLElement>(".carousel__slide--current .carousel__link") ??
    carousel.querySelector<HTMLElement>(".carousel__arrow--next");
  target?.focus({ preventScroll: true });
}

// Slides are keyed by position: a slide whose picture changes keeps its image,
// which takes the new address without fading in again.
// One slide at a time; with more than one, a timer moves on every 5 s and is
// started afresh whenever the number of slides changes. Arrow and dot clicks
// move the position but leave the timer's rhythm alone.
export function HomeCarousel({ slides, openLink, label, paused = false }: HomeCarouselProps) {
  const count = slides.length;
  const [position, setPosition] = useState(0);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    // A shrunken list would leave no slide current until the next step;
    // going back to the first slide keeps a picture on screen.
    setPosition((p) => (p < count ? p : 0));
    if (count <= 1 || paused) return;
    const timer = setInterval(() => setPosition((p) => (p + 1) % count), slideInterval);
    return () => clearInterval(timer);
  }, [count, paused]);

  const current = position < count ? position : 0;
  useLayoutEffect(() => keepFocusOnScreen(box.current), [current]);
  // A shorter list takes the last dots away, one slide fewer can take the
  // focused link, and a single slide has no arrows or dots at all.
  useFocusKeptInside(box, () => {
    const carousel = box.current;
    return (
      carousel?.querySelector<HTMLElement>(".carousel__slide--current .carousel__link") ??
      carousel?.querySelector<HTMLElement>(".carousel__arrow--next") ??
      carousel?.querySelector<HTMLElement>(".carousel__dot--current")
    );
  });
  const [clickable, setClickable] = useState(current);
  useEffect(() => {
    const handOver = setTimeout(() => setClickable(current), clickHandOverMs);
    return () => clearTimeout(handOver);
  }, [current]);
  // Set at the first move away from the clickable slide and not cancelled by
  // the next move, only when the carousel goes.
  const giveUp = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(giveUp.current ?? undefined), []);
  useEffect(() => {
    if (clickable === current || giveUp.current !== null) return;
    const outgoing = clickable;
    giveUp.current = setTimeout(() => {
      giveUp.current = null;
      setClickable((c) => (c === outgoing ? -1 : c));
    }, clickHandOverMs);
  }, [current]);

  if (count === 0) return null;

  return (
    <div
      class="carousel"
      data-testid="carousel"
      data-position={current}
      ref={box}
      role="region"
      aria-roledescription="carousel"
      aria-label={label}
    >
      {/* The rounded clip holds the slides only: the arrows' background blur
          under a rounded clip makes a software compositor redraw the whole
          window on every frame. */}
      <div class="carousel__slides">
        {slides.map((slide, i) => (
          <Slide
            key={i}
            slide={slide}
            current={i === current}
            clickable={i === clickable}
            place={`${i + 1} of ${count}`}
            openLink={openLink}
          />
        ))}
      </div>
      {count > 1 && (
        <>
          <button
            type="button"
            class="carousel__arrow carousel__arrow--prev"
            data-testid="carousel-prev"
            aria-label="Previous slide"
            onClick={() => setPosition((current - 1 + count) % count)}
          >
            <ChevronLeft size={16} />
          </button>
          <button
            type="button"
            class="carousel__arrow carousel__arrow--next"
            data-testid="carousel-next"
            aria-label="Next slide"
            onClick={() => setPosition((current + 1) % count)}
          >
            <ChevronRight size={16} />
          </button>
          <div class="carousel__dots">
            {slides.map((_, i) => (
              <button
                type="button"
                key={i}
                class={`carousel__dot${i === current ? " carousel__dot--current" : ""}`}
                data-testid="carousel-dot"
                aria-label={`Slide ${i + 1}`}
                aria-current={i === current ? "true" : undefined}
                onClick={() => setPosition(i)}
              />
            ))}
          </div>
        </>
      )}
    </div>
  );
}
