import { render, type ComponentChildren } from "preact";
import { useLayoutEffect, useState } from "preact/hooks";

// Draws its children in a layer of its own at the end of the document body,
// so a modal covers the title bar and the player bar too, whatever stacking
// the view it belongs to sits in.
export function BodyLayer({ children }: { children: ComponentChildren }) {
  const [host] = useState(() => document.createElement("div"));
  useLayoutEffect(() => {
    document.body.appendChild(host);
    return () => {
      render(null, host);
      host.remove();
    };
  }, [host]);
  useLayoutEffect(() => {
    render(<>{children}</>, host);
  });
  return null;
}
