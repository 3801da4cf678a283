import "./schedule.css";

// A page of the station's radio server inside the view. It loads lazily and
// is asked for the dark colour scheme whatever the app's theme.
export function EmbeddedPage({ src, title, testId }: { src: string; title: string; testId: string }) {
  return (
    <div class="embedded-page">
      <iframe class="embedded-page__frame" src={src} title={title} loading="lazy" data-testid={testId} />
    </div>
  );
}
