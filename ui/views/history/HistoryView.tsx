import { Disc3, RefreshCw } from "lucide-preact";
import { useEffect } from "preact/hooks";
import { radioStore, useStore } from "../../player";
import type { HistoryEntry } from "../../player/nowPlaying";
import { defaultStationConfig } from "../../player/station";
import { EmbeddedPage } from "../schedule/EmbeddedPage";
import { ViewHeader } from "../schedule/ViewHeader";
import "./history.css";

function HistoryRow({ entry, position }: { entry: HistoryEntry; position: number }) {
  return (
    <li class="history-row" data-testid="history-row">
      {/* The list numbers its rows already. */}
      <span class="history-row__position" data-testid="history-position">
        {position}
      </span>
      <span class="history-row__thumb">
        {entry.artUrl ? (
          <img class="history-row__image" src={entry.artUrl} alt="" draggable={false} />
        ) : (
          <span class="history-row__placeholder" data-testid="history-placeholder">
            <Disc3 size={16} />
          </span>
        )}
      </span>
      <span class="history-row__text">
        <span class="history-row__title" data-testid="history-title">
          <bdi>{entry.title}</bdi>
        </span>
        <span class="history-row__artist">
          <bdi>{entry.artist}</bdi>
        </span>
      </span>
      <span class="history-row__time">{entry.playedAt}</span>
    </li>
  );
}

export function HistoryView() {
  const history = useStore(radioStore, (s) => s.history);
  const refresh = () => void radioStore.getState().fetchNowPlaying();

  // Each visit asks the station once for the latest list.
  useEffect(refresh, []);

  return (
    <div class="station-page" data-testid="history-view">
      <ViewHeader title="Play History" subtitle="Recently played tracks on Ilvo FM">
        <button type="button" class="view-header__button" data-testid="history-refresh" onClick={refresh}>
          <RefreshCw size={12} />
          Refresh
        </button>
      </ViewHeader>
      {history.length > 0 ? (
        <ol class="history-list" data-testid="history-list">
          {history.map((entry, i) => (
            <HistoryRow key={i} entry={entry} position={i + 1} />
          ))}
        </ol>
      ) : (
        <EmbeddedPage src={defaultStationConfig.embeds.history} title="Play History" testId="history-frame" />
      )}
    </div>
  );
}
