// Keeps the game's files so that it starts without a network after the first visit.
// scripts/web.sh writes the build's version below: a new build replaces the old cache.
const VERSION = "@VERSION@";
const CACHE = "transport-cadet-" + VERSION;
const FILES = [
  "./", "index.html", "page.js", "args.js", "manifest.webmanifest", "sizes.json", "icon-192.png", "icon-512.png",
  "transport-cadet.js", "transport-cadet.wasm", "transport-cadet.data",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("transport-cadet-") && k !== CACHE)
                                       .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

// The game's own files from the cache (the query string is the game's command line,
// not a different file); anything else from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET" || new URL(event.request.url).origin !== location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))),
  );
});
