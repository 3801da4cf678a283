import { defaultStationConfig } from "../../player/station";

// Asks the maker's web site whether a newer version exists. The endpoint
// decides; the client only shows what it answers.

export const updateEndpoint = `${defaultStationConfig.social.website.replace(/\/$/, "")}/api/update.php`;

export interface UpdateInfo {
  update_available?: unknown;
  current_version?: unknown;
  latest_version?: unknown;
  changelog?: unknown;
  download_url?: unknown;
}

export function osName(platform: string): string {
  if (platform === "win32") return "Windows";
  if (platform === "darwin") return "macOS";
  return "Linux";
}

export function updateCheckAddress(endpoint: string, currentVersion: string, device: string): string {
  // Both values are plain version and platform words; encoding keeps them so
  // and stops any other character from reshaping the query.
  return `${endpoint}?current_version=${encodeURIComponent(currentVersion)}&device=${encodeURIComponent(device)}`;
}

// The body is used whatever the status: the endpoint may answer an error
// status with a valid document.
export async function checkForUpdate(
  endpoint: string,
  currentVersion: string,
  device: string,
  pageFetch: (input: string) => Promise<Response> = (input) => fetch(input),
): Promise<UpdateInfo | null> {
  try {
    const response = await pageFetch(updateCheckAddress(endpoint, currentVersion, device));
    const body: unknown = await response.json();
    if (typeof body !== "object" || body === null) return null;
    const data = (body as { data?: unknown }).data;
    return typeof data === "object" && data !== null ? (data as UpdateInfo) : null;
  } catch (error) {
    console.error("Update check failed", error);
    return null;
  }
}

export function hasUpdate(info: UpdateInfo | null): info is UpdateInfo {
  return info !== null && info.update_available === true;
}

export function changelogFeatures(info: UpdateInfo): string[] {
  const changelog = info.changelog;
  if (typeof changelog !== "object" || changelog === null) return [];
  const features = (changelog as { features?: unknown }).features;
  // An entry that is not text would show as "[object Object]" or "null".
  return Array.isArray(features) ? features.map(asText).filter((f) => f !== "") : [];
}

export function asText(value: unknown): string {
  return typeof value === "string" || typeof value === "number" ? String(value) : "";
}
