// SPDX-License-Identifier: MIT
// Starts the program in the page: checks that the browser can run it, has a
// service worker keep the files for use offline (and bring a new build in
// whole), loads the program with its progress shown and scales the window
// to the screen.
"use strict";

// The size of nasobenie.wasm in bytes, written in by tools/web-manifest.py:
// the progress is counted against it whatever the server compresses, and a
// file of another size is not this build's.
const wasmBytes = Number("@WASM_BYTES@");

const screen = document.getElementById("screen");
const statusBox = document.getElementById("status");
const message = document.getElementById("message");
const progress = document.getElementById("progress");

// A phone or tablet shows the page at the width the viewport names: wide
// enough for the window with a margin, and wider where the screen is low,
// so that the window's height fits too. The browser then scales the whole
// page to the screen, and Qt takes that scale into its drawing. Desktop
// browsers ignore the viewport.
function fitViewport() {
  const ratio = window.screen.width / window.screen.height;
  const width = Math.ceil(Math.max(800, 435 * ratio));
  document.getElementById("viewport").setAttribute("content", "width=" + width);
}
window.addEventListener("orientationchange", fitViewport);
fitViewport();


function fail(text) {
  message.textContent = text;
  progress.hidden = true;
  statusBox.hidden = false;
  document.title = "Písomné násobenie – chyba";
}

// Why the program could not start, in words for the one who can mend it.
class LoadProblem extends Error {}

// What the server's Content-Security-Policy refused, if anything: the page
// then says so, as loading it again will not help.
const refused = [];
// Qt's title-bar images (data: URLs) stop nothing: the window has no title
// bar.
document.addEventListener("securitypolicyviolation", (event) => {
  if (!event.effectiveDirective.startsWith("img-src"))
    refused.push(event.effectiveDirective);
});

const offlineText = "Program sa nepodarilo načítať: počítač nie je pripojený k sieti. Pripojte ho " +
  "a načítajte stránku znova.";
const policyText = "Program sa nepodarilo spustiť: server stránky mu nastavením Content-Security-Policy nedovolí " +
  "spustiť sa. Správca webu školy ho musí upraviť podľa návodu k programu.";

// What the program needs of a browser: WebAssembly with its big integers
// (Qt's 64-bit numbers cross to the page as BigInt) and fetch with streams.
function browserCanRun() {
  try {
    return typeof WebAssembly === "object" && typeof WebAssembly.instantiate === "function" &&
      typeof BigInt === "function" && typeof fetch === "function" && typeof ReadableStream === "function" &&
      WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
  } catch (e) {
    return false;
  }
}

async function fetchWasm(mode) {
  let response;
  try {
    response = await fetch("nasobenie.wasm", { cache: mode });
  } catch (e) {
    throw new LoadProblem(navigator.onLine === false
      ? offlineText
      : "Program sa nepodarilo načítať: spojenie so serverom zlyhalo. Skontrolujte pripojenie k sieti " +
        "a načítajte stránku znova.");
  }
  if (!response.ok)
    throw new LoadProblem("Program sa nepodarilo načítať: server nevydal súbor nasobenie.wasm " +
      `(chyba ${response.status}). Správca webu nech skontroluje, či je na serveri celý priečinok nasobenie.`);
  return response;
}

// nasobenie.wasm, read piece by piece so that the progress shows. A file of
// another size than this build's is asked for once more past the browser's
// cache; still another size means the server holds a build only partly
// uploaded.
async function loadWasm(mode = "default") {
  const response = await fetchWasm(mode);
  const reader = response.body.getReader();
  const parts = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done)
      break;
    parts.push(value);
    received += value.length;
    if (wasmBytes > 0)
      progress.value = Math.min(99, Math.floor(received * 100 / wasmBytes));
  }
  if (wasmBytes > 0 && received !== wasmBytes) {
    if (mode !== "reload")
      return loadWasm("reload");
    throw new LoadProblem("Program na serveri nie je celý: súbor nasobenie.wasm má inú veľkosť, ako má mať " +
      "(možno sa práve nahráva nová verzia). Načítajte stránku znova o chvíľu.");
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  message.textContent = "Program sa spúšťa…";
  try {
    return await WebAssembly.compile(bytes);
  } catch (e) {
    throw refusedByPolicy(e) ? new LoadProblem(policyText) : e;
  }
}

// Whether the policy stopped the program. The browser reports a refusal as
// an event that may come after the error it causes, and names its policy
// in the error.
function refusedByPolicy(e) {
  return refused.length > 0 || e instanceof EvalError ||
    /Content.Security.Policy|unsafe-eval|wasm-eval/i.test(String(e && e.message));
}

// The digits' keyboard on a phone or tablet. Qt takes the keys through a
// hidden text input of its own, which names no input mode, so a tablet
// would show its full keyboard; the page asks for the digits' one. Letters
// of a hardware keyboard still reach the program, which refuses them.
// Qt keeps its elements in shadow trees, which the page's observer does not
// see into: each is watched as it is found.
const watchedRoots = new WeakSet();

function askForDigits(root) {
  for (const input of root.querySelectorAll("input"))
    if ((input.type === "text" || input.type === "number") && input.getAttribute("inputmode") !== "numeric")
      input.setAttribute("inputmode", "numeric");
  for (const element of root.querySelectorAll("*"))
    if (element.shadowRoot)
      watchForInputs(element.shadowRoot);
}

function watchForInputs(root) {
  if (watchedRoots.has(root))
    return;
  watchedRoots.add(root);
  new MutationObserver(() => askForDigits(root)).observe(root, { childList: true, subtree: true });
  askForDigits(root);
}

watchForInputs(document.body);
// A shadow tree made on an element already in the page changes nothing the
// observer sees; the focus moving into it is the last moment to catch it.
document.addEventListener("focusin", () => askForDigits(document.body), true);

// Qt writes its window's styles as a <style> element into the shadow tree
// it makes in the page, which a policy without 'unsafe-inline' for styles
// (style-src 'self') refuses. The page gives that text to the shadow tree
// as a constructed style sheet instead: the same rules, set by the page's
// own script, which the policy trusts. A browser without constructed style
// sheets gets the element as before.
if ("adoptedStyleSheets" in ShadowRoot.prototype && typeof CSSStyleSheet === "function") {
  const append = ShadowRoot.prototype.appendChild;
  ShadowRoot.prototype.appendChild = function (node) {
    if (!(node instanceof HTMLStyleElement) || node.isConnected)
      return append.call(this, node);
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(node.textContent);
      this.adoptedStyleSheets = [...this.adoptedStyleSheets, sheet];
      return node;
    } catch (e) {
      return append.call(this, node);
    }
  };
}

function withinTime(promise, milliseconds) {
  return Promise.race([promise, new Promise((resolve, reject) =>
    setTimeout(() => reject(new Error("no answer in time")), milliseconds))]);
}

// Offline use: the service worker keeps the page's files once loaded (only
// where the page comes over https or from this computer). Its scope is this
// page alone, not the folder: at a site's root the folder is the whole
// site, and its other pages are none of the worker's business. Resolves
// true when the page is reloading into a newer build.
async function keepOffline() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext)
    return false;
  const workers = navigator.serviceWorker;
  // The worker this page came from, if any.
  const servedBy = workers.controller;
  let registration;
  try {
    registration = await workers.register("sw.js", { scope: location.pathname, updateViaCache: "none" });
  } catch (e) {
    console.warn("service worker:", e);
    return false;
  }
  // Earlier builds registered the worker for the whole folder.
  const folder = new URL("./", location.href).href;
  const script = new URL("sw.js", location.href).href;
  workers.getRegistrations().then((all) => all.forEach((other) => {
    const worker = other.active || other.waiting || other.installing;
    if (other.scope === folder && other.scope !== registration.scope && worker && worker.scriptURL === script)
      other.unregister();
  })).catch(() => {});
  // Came from the network: the page is the server's build already.
  if (!servedBy)
    return false;
  // Came from the worker's cache: a newer build on the server is taken in
  // now, so that a reload shows it, rather than the reload after.
  try {
    await withinTime(registration.update(), 5000);
  } catch (e) {
    return false;
  }
  const incoming = registration.installing || registration.waiting;
  if (!incoming) {
    // The browser looks for a new worker on each load by itself, and may
    // have taken the new build in before the page asked.
    if (registration.active && registration.active !== servedBy) {
      location.reload();
      return true;
    }
    return false;
  }
  message.textContent = "Načítava sa nová verzia programu…";
  progress.removeAttribute("value");
  const state = await new Promise((resolve) => {
    const settled = () => {
      if (incoming.state === "activated" || incoming.state === "redundant")
        resolve(incoming.state);
    };
    incoming.addEventListener("statechange", settled);
    settled();
  });
  if (state !== "activated") {
    // Not a whole build on the server (an upload under way): this one
    // stays, and the next load tries again.
    message.textContent = "Program sa načítava…";
    progress.value = 0;
    return false;
  }
  location.reload();
  return true;
}

async function start() {
  if (!browserCanRun()) {
    fail("Tento prehliadač program nespustí: chýba mu WebAssembly. Otvorte stránku v novšom " +
         "prehliadači (Chrome, Edge, Firefox alebo Safari z posledných rokov).");
    return;
  }
  if (typeof qtLoad !== "function" || typeof createNasobenie !== "function") {
    fail(refused.length ? policyText : "Program sa nepodarilo načítať: zo servera neprišli všetky jeho súbory. " +
      "Správca webu nech skontroluje, či je na serveri celý priečinok nasobenie.");
    return;
  }
  if (await keepOffline())
    return;
  // Told a moment later, when the policy's reports have come.
  const report = (e) => setTimeout(() => {
    console.error(e);
    if (e instanceof LoadProblem)
      fail(e.message);
    else if (refusedByPolicy(e))
      fail(policyText);
    else
      fail(navigator.onLine === false ? offlineText : "Program sa nepodarilo načítať. Načítajte stránku znova (F5).");
  }, 0);
  // The program's file's own fault is the one to tell, whatever Qt's loader
  // makes of it.
  const wasm = loadWasm();
  wasm.catch(report);
  try {
    await qtLoad({
      qt: {
        module: wasm,
        containerElements: [screen],
        entryFunction: async (config) => {
          const instance = await createNasobenie(config);
          window.nasobenie = instance;
          return instance;
        },
        onLoaded: () => {
          progress.value = 100;
          statusBox.hidden = true;
          askForDigits(document.body);
        },
        onExit: (exit) => {
          // Qt's loader ends as crashed also when the program's file did
          // not come; report tells that, and this must not overwrite it.
          if (exit.crashed)
            wasm.then(() => setTimeout(() => fail(refused.length ? policyText
              : "Program sa zastavil pre chybu. Načítajte stránku znova (F5)."), 0), () => {});
        },
      },
    });
  } catch (e) {
    wasm.then(() => report(e), () => {});
  }
}

start();
