// SPDX-License-Identifier: MIT
// Keeps the page's files in the browser's cache storage, so that the program
// starts without the network once loaded.
//
// A new build changes this file (the list below), the browser installs the
// new worker, and the worker fetches every file past the browser's HTTP
// cache and checks it against the list before it takes over: a server that
// sends old dates and no Cache-Control would otherwise let the browser hand
// back the last build's files, and an upload still under way would put a
// file cut short into the cache. Until a whole, checked build is in its
// cache, the old worker and its cache stay in use.
//
// A site may hold several copies of the page, a folder for each class: each
// copy's caches are named by its folder, and a worker drops only its own
// folder's older caches.
"use strict";

// The build's id and its files, each with its size and SHA-256, written in
// by tools/web-manifest.py.
const BUILD = @BUILD@;

const FOLDER = new URL("./", self.location.href).href;
const FOLDER_PATH = new URL(FOLDER).pathname;
const PREFIX = "nasobenie " + FOLDER + " ";
const CACHE = PREFIX + BUILD.id;

async function sha256(buffer) {
  const digest = await crypto.subtle.digest("SHA-256", buffer);
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The file as the build lists it, or null when the server answers with
// anything else.
async function fetchChecked(name, mode) {
  let response;
  try {
    response = await fetch(new Request(FOLDER + name, { cache: mode, credentials: "same-origin" }));
  } catch (e) {
    return null;
  }
  if (response.status !== 200)
    return null;
  const body = await response.arrayBuffer();
  const listed = BUILD.files[name];
  if (body.byteLength !== listed.size || await sha256(body) !== listed.sha256)
    return null;
  // The body is already decoded: of the server's headers only the type
  // still holds.
  const headers = { "Content-Type": response.headers.get("Content-Type") || "application/octet-stream" };
  return new Response(body, { status: 200, statusText: "OK", headers });
}

async function holdsBuild(cache) {
  const held = new Set((await cache.keys()).map((request) => request.url));
  return Object.keys(BUILD.files).every((name) => held.has(FOLDER + name));
}

async function install() {
  if (await caches.has(CACHE) && await holdsBuild(await caches.open(CACHE)))
    return;
  const responses = [];
  for (const name of Object.keys(BUILD.files)) {
    // Revalidated first: a file the browser already holds (the first
    // visit's page has just loaded them all) costs no second download when
    // the server confirms it. A server whose dates do not follow its files
    // confirms a stale one, so then past the HTTP cache altogether.
    const response = await fetchChecked(name, "no-cache") || await fetchChecked(name, "reload");
    if (!response)
      throw new Error(`${name}: the server does not have this build's file (an upload under way?)`);
    responses.push([name, response]);
  }
  const cache = await caches.open(CACHE);
  try {
    for (const [name, response] of responses)
      await cache.put(FOLDER + name, response);
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(install().then(() => self.skipWaiting()));
});

// A cache of the worker from before caches were named by folder
// ("nasobenie-<hash>"): this copy's only when it holds nothing but this
// folder's files, as another copy on the site may still use its own.
async function onlyThisFolders(name) {
  const requests = await (await caches.open(name)).keys();
  return requests.every((request) => request.url.startsWith(FOLDER) &&
    !request.url.slice(FOLDER.length).includes("/"));
}

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CACHE && (name.startsWith(PREFIX) || (name.startsWith("nasobenie-") && await onlyThisFolders(name))))
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The build's own files from the cache (whatever the query string), the
// network when the cache has lost one; anything else is not this worker's
// to answer.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET")
    return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(FOLDER_PATH))
    return;
  const name = url.pathname.slice(FOLDER_PATH.length);
  if (!Object.hasOwn(BUILD.files, name))
    return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(FOLDER + name))
    .then((hit) => hit || fetch(request)));
});
