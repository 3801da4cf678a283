import { useEffect, useRef, useState } from "preact/hooks";

interface LazyImageProps {
  src: string;
  class?: string;
  testId?: string;
}

// Pictures load only once they come within this distance of the visible area.
const nearMargin = "100px";

// An observer's margin only widens its root, not the clip of a scrolling box
// between the picture and that root. So each scrolling box on the way up gets
// an observer of its own: the picture against its nearest scrolling box, that
// box against the next one, and the outermost against the window. The picture
// is near when every link of the chain is; a card just past the edge of a
// sideways row then loads early, but only once the row itself is near the
// visible part of its column.
function visibilityChain(element: Element): [Element, Element | null][] {
  const links: [Element, Element | null][] = [];
  let inner = element;
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(node);
    if (!/auto|scroll/.test(`${overflowX} ${overflowY}`)) continue;
    links.push([inner, node]);
    inner = node;
  }
  links.push([inner, null]);
  return links;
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
    const links = visibilityChain(element);
    const inView = links.map(() => false);
    const observers = links.map(([target, root], i) => {
      const observer = new IntersectionObserver(
        (entries) => {
          inView[i] = entries[entries.length - 1].isIntersecting;
          if (inView.every(Boolean)) {
            observers.forEach((o) => o.disconnect());
            setNear(true);
          }
        },
        { root, rootMargin: nearMargin },
      );
      observer.observe(target);
      return observer;
    });
    return () => observers.forEach((o) => o.disconnect());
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
