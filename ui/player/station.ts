import station from "@station";

// ---------------------------------------------------------------------------
// The station configuration document and the constants compiled into the UI.
// Every host name comes from the station profile; the paths are fixed.
// ---------------------------------------------------------------------------

export interface StationConfig {
  version?: string;
  updatedAt?: string;
  stream: { primary: string; fallback: string };
  api: { nowPlaying: string; history: string };
  embeds: { schedule: string; history: string };
  social: { website: string; facebook: string; instagram: string; googlePlay: string; hosting: string };
  contact: { phone: string; phone2: string; email: string; address: string };
  app: { name: string; tagline: string; nowPlayingInterval: number; promotionsUrl: string };
}

const radioServer = station.hosts.radioServer;
const website = station.hosts.website;
const streamPrimary = station.hosts.streamProxy + station.paths.streamProxy;

export const productName: string = station.productName;
export const productTagline: string = station.tagline;
export const appVersion: string = station.version;
export const displayAddress: string = station.contact.displayAddress;
export const remoteConfigUrl = `${website}/desktop/config.json`;
export const remoteConfigPagePath = "/api-ilvo/desktop/config.json";
export const promotionsUrl = `${website}/promotion/ads.json`;
export const defaultNowPlayingInterval = 15000;

export const defaultStationConfig: StationConfig = Object.freeze({
  stream: Object.freeze({ primary: streamPrimary, fallback: `${streamPrimary}?type=http` }),
  api: Object.freeze({
    nowPlaying: `${radioServer}/api/nowplaying/ilvo-fm`,
    history: `${radioServer}/api/station/ilvo-fm/history`,
  }),
  embeds: Object.freeze({
    schedule: `${radioServer}/public/ilvo-fm/schedule/embed`,
    history: `${radioServer}/public/ilvo-fm/history`,
  }),
  social: Object.freeze({
    // The site's root page, as the shipped document has it.
    website: `${website}/`,
    facebook: station.social.facebook,
    instagram: station.social.instagram,
    googlePlay: station.social.googlePlay,
    hosting: station.social.hosting,
  }),
  contact: Object.freeze({
    phone: station.contact.phone,
    phone2: station.contact.phone2,
    email: station.contact.email,
    address: station.contact.address,
  }),
  app: Object.freeze({
    name: productName,
    tagline: productTagline,
    nowPlayingInterval: defaultNowPlayingInterval,
    promotionsUrl,
  }),
}) as StationConfig;

// Station content that only the screens show (genre, mission, …), passed on as
// the profile gives it.
export const stationContent = station.content;
export const stationContact = station.contact;
export const stationSocial = station.social;
