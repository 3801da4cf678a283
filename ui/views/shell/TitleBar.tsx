import { useEffect, useState } from "preact/hooks";
import { Copy, Minus, X } from "lucide-preact";
import { getBridge } from "../../player";

export const STATION_ICON = "./assets/icon.png";

/**
 * The platform identifier as the bridge reports it, redrawn when the host's
 * answer replaces the first guess; "" without a bridge.
 */
export function usePlatform(): string {
  const read = () => getBridge()?.platform ?? "";
  const [platform, setPlatform] = useState(read);
  useEffect(() => {
    // The bridge learns the platform once, shortly after start; there is no
    // notification, so look again a few times and then stop.
    let tries = 0;
    const id = setInterval(() => {
      setPlatform(read());
      if (++tries >= 20) clearInterval(id);
    }, 150);
    return () => clearInterval(id);
  }, []);
  return platform;
}

// Results are neither awaited nor examined: a failed window operation leaves
// the window as it was, which is all the user would see anyway.
const minimize = () => void getBridge()?.minimizeWindow().catch(() => undefined);
const maximize = () => void getBridge()?.maximizeWindow().catch(() => undefined);
const close = () => void getBridge()?.closeWindow().catch(() => undefined);

// Whether the pointer has moved with the button down since the first press of
// the latest click sequence, as far as a drag region needs to start a move.
// A drag carries the page along with the window, so the presses of two quick
// drags land on one spot of the page and the engine takes them for a double
// click. (Their screen positions would tell them apart, except on Wayland,
// where the page never learns where its window is.)
let pressedAt = { x: 0, y: 0 };
let dragged = false;
const notePress = (e: MouseEvent) => {
  if (e.detail > 1) return;
  pressedAt = { x: e.clientX, y: e.clientY };
  dragged = false;
};
const noteMove = (e: MouseEvent) => {
  if ((e.buttons & 1) !== 0 && (Math.abs(e.clientX - pressedAt.x) >= 3 || Math.abs(e.clientY - pressedAt.y) >= 3)) dragged = true;
};

/** A double click on the bar, off its buttons, maximises or restores, as on a system title bar. */
const maximizeOnDoubleClick = (e: MouseEvent) => {
  if (e.button !== 0 || !(e.target instanceof Element) || e.target.closest("button, [data-no-drag]")) return;
  if (dragged) return;
  maximize();
};

export function TitleBar() {
  const platform = usePlatform();
  const label = (
    <span class="titlebar-label" data-testid="titlebar-label">
      {`Ilvo FM - ${platform.toUpperCase()}`}
    </span>
  );
  const icon = <img class="titlebar-icon" src={STATION_ICON} alt="" draggable={false} data-no-drag />;

  if (platform === "darwin") {
    return (
      <header class="titlebar titlebar--mac" data-drag-region onMouseDown={notePress} onMouseMove={noteMove} onDblClick={maximizeOnDoubleClick} data-testid="titlebar">
        <div class="titlebar-traffic" data-no-drag>
          <button class="traffic traffic--close" title="Close" aria-label="Close" onClick={close} data-testid="titlebar-close" />
          <button class="traffic traffic--min" title="Minimize" aria-label="Minimize" onClick={minimize} data-testid="titlebar-minimize" />
          <button class="traffic traffic--max" title="Maximize" aria-label="Maximize" onClick={maximize} data-testid="titlebar-maximize" />
        </div>
        <div class="titlebar-center">
          {icon}
          {label}
        </div>
      </header>
    );
  }

  return (
    <header class="titlebar" data-drag-region onMouseDown={notePress} onMouseMove={noteMove} onDblClick={maximizeOnDoubleClick} data-testid="titlebar">
      <div class="titlebar-left">
        {icon}
        {label}
      </div>
      <div class="titlebar-buttons" data-no-drag>
        <button class="winbtn" title="Minimize" aria-label="Minimize" onClick={minimize} data-testid="titlebar-minimize">
          <Minus size={14} />
        </button>
        <button class="winbtn" title="Maximize" aria-label="Maximize" onClick={maximize} data-testid="titlebar-maximize">
          <Copy size={11} />
        </button>
        <button class="winbtn winbtn--close" title="Close" aria-label="Close" onClick={close} data-testid="titlebar-close">
          <X size={14} />
        </button>
      </div>
    </header>
  );
}
