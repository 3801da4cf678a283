import { useRef } from "preact/hooks";
import { useModalDialog } from "../shell/keys";
import { asText, changelogFeatures, type UpdateInfo } from "./update";
import "./update.css";

interface UpdateDialogProps {
  info: UpdateInfo;
  onLater: () => void;
}

// Only web addresses are handed to a new browsing window; the address comes
// from the network and must not run script or open local files.
function openDownload(address: string): void {
  try {
    const url = new URL(address);
    if (url.protocol !== "http:" && url.protocol !== "https:") return;
    window.open(url.href, "_blank", "noopener");
  } catch {
    // not an address: nothing to open
  }
}

// Follows the system's colour scheme, not the application's theme (the
// colours live in update.css under prefers-color-scheme).
export function UpdateDialog({ info, onLater }: UpdateDialogProps) {
  const features = changelogFeatures(info);
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box, onLater);
  return (
    <div class="update-overlay" data-testid="update-dialog">
      <div ref={box} class="update-box" role="dialog" aria-modal="true" aria-labelledby="update-title" tabIndex={-1}>
        <div id="update-title">New Version Available</div>
        <div data-testid="update-current">
          Current Version: <b>{asText(info.current_version)}</b>
        </div>
        <div data-testid="update-latest">
          Latest Version: <b>{asText(info.latest_version)}</b>
        </div>
        <div>What's New</div>
        <div data-testid="update-changelog">
          {features.map((feature, i) => (
            <div key={i} data-testid="update-feature">
              {feature}
            </div>
          ))}
        </div>
        <div class="update-buttons">
          <button
            type="button"
            class="update-button update-button--download"
            data-testid="update-download"
            onClick={() => openDownload(asText(info.download_url))}
          >
            Download Update
          </button>
          <button type="button" class="update-button update-button--later" data-testid="update-later" onClick={onLater}>
            Later
          </button>
        </div>
      </div>
    </div>
  );
}
