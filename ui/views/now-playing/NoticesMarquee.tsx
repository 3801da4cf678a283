import { Bell } from "lucide-preact";
import type { Notice } from "../promotions/promotions";

export const noticeSeparator = "   •   ";
// Six no-break spaces between the two copies, so the loop reads as one line.
const copyGap = "\u00a0".repeat(6);

// The text runs twice and moves left by half its width. The style sheet adds
// the same gap once more after the second copy, so that half is exactly one
// text and one gap and the second copy takes the place of the first without a
// jump; the element's own text stays the two copies and the gap between.
export function marqueeLine(notices: readonly Notice[]): string {
  const joined = noticesOnce(notices);
  return `${joined}${copyGap}${joined}`;
}

// The line keeps its spaces as typed, so breaks and tabs from a feed edited
// by hand become one space each run: the notice row stays one line high.
function noticesOnce(notices: readonly Notice[]): string {
  return notices.map((notice) => notice.text.replace(/[\t\n\v\f\r\u2028\u2029]+/g, " ")).join(noticeSeparator);
}

// Screen readers get the notices once, from a still copy: the moving line
// holds them twice.
export function NoticesMarquee({ notices }: { notices: readonly Notice[] }) {
  return (
    <div class="notices" data-testid="notices-marquee">
      <Bell size={12} class="notices__bell" />
      <div class="notices__window" aria-hidden="true">
        <span class="notices__text" data-testid="notices-text">
          {marqueeLine(notices)}
        </span>
      </div>
      <span class="sr-only">{noticesOnce(notices)}</span>
    </div>
  );
}
