import { useEffect, useState } from "preact/hooks";
import { BodyLayer } from "./BodyLayer";
import { UpdateDialog } from "./UpdateDialog";
import { checkForUpdate, hasUpdate, osName, updateEndpoint, type UpdateInfo } from "./update";
import "./update.css";

interface UpdateCheckProps {
  currentVersion: string;
  device: string;
}

// Checks once per creation (each visit to Settings). Until an update is
// known, and after "Later", it shows the version line with the system's name.
export function UpdateCheck({ currentVersion, device }: UpdateCheckProps) {
  const [update, setUpdate] = useState<UpdateInfo | null>(null);

  useEffect(() => {
    let live = true;
    void checkForUpdate(updateEndpoint, currentVersion, device).then((info) => {
      if (live && hasUpdate(info)) setUpdate(info);
    });
    return () => {
      live = false;
    };
    // Version and device are taken once, when the element is created.
  }, []);

  if (update) {
    return (
      <BodyLayer>
        <UpdateDialog info={update} onLater={() => setUpdate(null)} />
      </BodyLayer>
    );
  }
  return (
    <div class="update-version-line" data-testid="update-version-line">
      Version {currentVersion} ({osName(device)})
    </div>
  );
}
