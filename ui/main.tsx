import { render } from "preact";

// Placeholder root until the views land: the route decides between the mini
// player and the main layout.
function Root() {
  const isMini = location.hash.startsWith("#/mini");
  return isMini ? <div data-testid="mini-root">Mini Player</div> : <div data-testid="main-root">Ilvo FM</div>;
}

document.documentElement.classList.add("theme-dark");
render(<Root />, document.getElementById("root")!);
