import { useEffect, useRef, useState } from "preact/hooks";

interface LazyImageProps {
  src: string;
  class?: string;
  testId?: string;
}

// Pictures load only once they come within this distance of the visible area.
const nearMargin = "100px";

// The margin only widens the observer's root, not the clip of a scrolling box
// between the picture and that root; so the root is the nearest scrolling box,
// and a picture just past the edge of a scrolled column or row loads early too.
function scrollingAncestor(element: Element): Element | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(node);
    if (/auto|scroll/.test(`${overflowX} ${overflowY}`)) return node;
  }
  return null;
}

// An image that takes its address only when it comes near the visible area,
// then fades in once the picture has loaded or failed. After that it no
// longer watches its position, and a new address replaces the picture
// without another fade.
export function LazyImage({ src, class: className, testId }: LazyImageProps) {
  const ref = useRef<HTMLImageElement>(null);
  const [near, setNear] = useState(false);
  const [settled, setSettled] = useState(false);

  useEffect(() => {
    const element = ref.current;
    if (near || !element) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          observer.disconnect();
          setNear(true);
        }
      },
      { root: scrollingAncestor(element), rootMargin: nearMargin },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [near]);

  return (
    <img
      ref={ref}
      class={`lazy-image${settled ? " lazy-image--settled" : ""}${className ? ` ${className}` : ""}`}
      src={near && src ? src : undefined}
      alt=""
      draggable={false}
      data-testid={testId}
      data-state={settled ? "settled" : near ? "loading" : "waiting"}
      onLoad={() => setSettled(true)}
      onError={() => setSettled(true)}
    />
  );
}
