// SPDX-License-Identifier: MIT
// Starts the program in the page: checks that the browser can run it, loads
// the program with its progress shown, scales the window to the screen and
// has a service worker keep the files for use offline.
"use strict";

// The size of nasobenie.wasm in bytes, written in by tools/web.sh: the
// progress is counted against it whatever the server compresses.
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

// nasobenie.wasm, read piece by piece so that the progress shows.
async function loadWasm() {
  const response = await fetch("nasobenie.wasm");
  if (!response.ok)
    throw new Error("nasobenie.wasm: " + response.status);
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
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  message.textContent = "Program sa spúšťa…";
  return WebAssembly.compile(bytes);
}

async function start() {
  if (!browserCanRun()) {
    fail("Tento prehliadač program nespustí: chýba mu WebAssembly. Otvorte stránku v novšom " +
         "prehliadači (Chrome, Edge, Firefox alebo Safari z posledných rokov).");
    return;
  }
  try {
    await qtLoad({
      qt: {
        module: loadWasm(),
        containerElements: [screen],
        entryFunction: async (config) => {
          const instance = await createNasobenie(config);
          window.nasobenie = instance;
          return instance;
        },
        onLoaded: () => {
          progress.value = 100;
          statusBox.hidden = true;
        },
        onExit: (exit) => {
          if (exit.crashed)
            fail("Program sa zastavil pre chybu. Načítajte stránku znova (F5).");
        },
      },
    });
  } catch (e) {
    console.error(e);
    fail(navigator.onLine === false
      ? "Program sa nepodarilo načítať: počítač nie je pripojený k sieti. Pripojte ho a načítajte stránku znova."
      : "Program sa nepodarilo načítať. Načítajte stránku znova (F5).");
  }
}

// Offline use: the service worker keeps the page's files once loaded (only
// where the page comes over https or from this computer).
if ("serviceWorker" in navigator && window.isSecureContext) {
  navigator.serviceWorker.register("sw.js").catch((e) => console.warn("service worker:", e));
}

start();
