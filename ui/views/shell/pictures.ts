/**
 * The engine draws a frame and a torn-picture mark for a picture that does not
 * load, empty alternative text or not. A station's artwork address that has
 * gone stale would show that mark in the hero, the player bar, the mini player
 * and the lists; such a picture is marked `data-failed` instead (hidden by
 * tokens.css), and the ground behind it shows. A later address that loads
 * shows again. An attribute, not a class: a view that renders its own class
 * names would wipe a class off.
 */
export function hideFailedPictures(doc: Document = document): () => void {
  const mark = (e: Event) => {
    if (!(e.target instanceof HTMLImageElement)) return;
    if (e.type === "error") e.target.setAttribute("data-failed", "");
    else e.target.removeAttribute("data-failed");
  };
  // Neither event bubbles: caught on the way down.
  doc.addEventListener("error", mark, true);
  doc.addEventListener("load", mark, true);
  return () => {
    doc.removeEventListener("error", mark, true);
    doc.removeEventListener("load", mark, true);
  };
}
