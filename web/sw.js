// SPDX-License-Identifier: MIT
// Keeps the page's files in the browser's cache storage, so that the program
// starts without the network once loaded. The cache is named by a hash of
// the files (written in by tools/web.sh): a new build changes this file, the
// browser installs the new worker, and the old cache is dropped.
"use strict";

const CACHE = "nasobenie-@FILES_HASH@";
const FILES = ["nasobenie.html", "page.js", "nasobenie.js", "qtloader.js", "nasobenie.wasm", "nasobenie.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("nasobenie-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache first, the rest (nothing else is
// asked for) from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET")
    return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
