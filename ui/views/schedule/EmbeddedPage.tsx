import "./schedule.css";

// A page of the station's radio server inside the view. It loads lazily and
// is asked for the dark colour scheme whatever the app's theme.
//
// It runs as a web page does (scripts, its own storage, forms, links opening
// in the browser), but may send the main window elsewhere only right after a
// click in it: once clicked, an unsandboxed frame could do so at any later
// time, and each such attempt starts the system's browser or mail handler.
const frameSandbox = [
  "allow-scripts",
  "allow-same-origin",
  "allow-forms",
  "allow-popups",
  "allow-popups-to-escape-sandbox",
  "allow-top-navigation-by-user-activation",
].join(" ");

export function EmbeddedPage({ src, title, testId }: { src: string; title: string; testId: string }) {
  return (
    <div class="embedded-page">
      <iframe
        class="embedded-page__frame"
        src={src}
        title={title}
        loading="lazy"
        sandbox={frameSandbox}
        data-testid={testId}
      />
    </div>
  );
}
