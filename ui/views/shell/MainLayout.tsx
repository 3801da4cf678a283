import { useStore } from "../../player";
import { HistoryView } from "../history/HistoryView";
import { NowPlayingView } from "../now-playing/NowPlayingView";
import { PlayerBar } from "../player-bar/PlayerBar";
import { ScheduleView } from "../schedule/ScheduleView";
import { SettingsView } from "../settings/SettingsView";
import { SleepTimerDialog } from "../sleep-dialog/SleepTimerDialog";
import { uiStore } from "../ui-store";
import { Sidebar } from "./Sidebar";
import { TitleBar } from "./TitleBar";
import "./shell.css";

/** Only the active tab's view exists, so each switch creates it afresh. */
function ActiveView() {
  const tab = useStore(uiStore, (s) => s.activeTab);
  switch (tab) {
    case "schedule":
      return <ScheduleView />;
    case "history":
      return <HistoryView />;
    case "settings":
      return <SettingsView />;
    default:
      return <NowPlayingView />;
  }
}

export function MainLayout() {
  const theme = useStore(uiStore, (s) => s.theme);
  const showSleep = useStore(uiStore, (s) => s.showSleepModal);
  return (
    <div class={`main-layout${showSleep ? " main-layout--under-dialog" : ""}`} data-testid="main-layout">
      {theme !== "light" && <div class="film-grain" aria-hidden="true" />}
      <TitleBar />
      <div class="main-row">
        <Sidebar />
        <main class="content scroll-hidden" data-testid="content">
          <ActiveView />
        </main>
      </div>
      <PlayerBar />
      {showSleep && <SleepTimerDialog />}
    </div>
  );
}
