import { ExternalLink } from "lucide-preact";
import { getBridge } from "../../player/bridge";
import { defaultStationConfig, stationContent } from "../../player/station";
import { EmbeddedPage } from "./EmbeddedPage";
import { ViewHeader } from "./ViewHeader";
import "./schedule.css";

export function ScheduleView() {
  const openInBrowser = () => void getBridge()?.openExternal(`${defaultStationConfig.social.website}#schedule`);
  return (
    <div class="station-page" data-testid="schedule-view">
      <ViewHeader title="Program Schedule" subtitle={stationContent.scheduleSubtitle}>
        <button type="button" class="view-header__button" data-testid="schedule-open-browser" onClick={openInBrowser}>
          <ExternalLink size={12} />
          Open in Browser
        </button>
      </ViewHeader>
      <EmbeddedPage src={defaultStationConfig.embeds.schedule} title="Program Schedule" testId="schedule-frame" />
    </div>
  );
}
