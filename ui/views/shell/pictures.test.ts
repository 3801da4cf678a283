// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { hideFailedPictures } from "./pictures";

describe("hideFailedPictures", () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    document.body.replaceChildren();
  });

  it("marks a picture that fails, lifts the mark when a later address loads, and leaves other elements alone", () => {
    stop = hideFailedPictures(document);
    const img = document.body.appendChild(document.createElement("img"));
    const link = document.body.appendChild(document.createElement("link"));
    const failedAfter = (target: Element, type: string) => {
      target.dispatchEvent(new Event(type));
      return target.hasAttribute("data-failed");
    };
    expect(failedAfter(img, "error")).toBe(true);
    expect(failedAfter(img, "load")).toBe(false);
    expect(failedAfter(img, "error")).toBe(true);
    expect(failedAfter(link, "error")).toBe(false);
  });
});
