// The page that hosts the player. Its script object `ostra` stands for the Flash control's
// members (see docs/flash.md for what the player offers and what is emulated here).
#pragma once
#include <QString>

namespace ostra {

// Returns the whole player page as one string. The scheme handler serves it under the name
// index.html. Ruffle is configured to fetch its own files from the ostraflash player folder.
inline QString FlashPlayerPageHtml()
{
    // The wrapped fetch() hands only URLs that start with "ostraflash:" to XMLHttpRequest; any
    // other URL goes to the real fetch. Such a load answers 200, with the served Content-Type or
    // else octet-stream. frame() adds the time since run() to S.base and wraps at the frame count.
    // For example, at 24 fps with base 10, 2500 ms of play and 100 frames, it gives 10 + 60 = 70.
    // With no frame count it gives 0, and with no rate it assumes 12. layout() scales the movie to
    // fit while keeping its shape, unless stretch is set, then applies zoom and centres it. For
    // example, an 800x600 window and a 400x400 movie give a scale of 1.5, so the player is 600x600
    // at left 100 and top 0.
    return QStringLiteral(R"HTML(<!doctype html>
<html><head><meta charset="utf-8">
<style>
html,body{margin:0;width:100%;height:100%;overflow:hidden;background:#fff}
#box{position:absolute;inset:0;overflow:hidden}
ruffle-player{position:absolute;display:block}
</style>
<script>
// This engine's fetch() knows no custom schemes; requests to our own scheme go through
// XMLHttpRequest instead (the player fetches its .wasm files and the movie).
(function () {
  const realFetch = window.fetch;
  window.fetch = function (input, init) {
    const url = input instanceof Request ? input.url : String(input);
    if (!url.startsWith("ostraflash:")) return realFetch.call(window, input, init);
    return new Promise((resolve, reject) => {
      const x = new XMLHttpRequest();
      x.open("GET", url);
      x.responseType = "arraybuffer";
      x.onload = () => resolve(new Response(x.response, {status: 200,
          headers: {"Content-Type": x.getResponseHeader("Content-Type") || "application/octet-stream"}}));
      x.onerror = () => reject(new TypeError("cannot load " + url));
      x.send();
    });
  };
})();
window.RufflePlayer={config:{publicPath:"ostraflash://player/",polyfills:false}};
</script>
<script src="ostraflash://player/ruffle.js"></script>
</head><body><div id="box"></div>
<script>
"use strict";
// The frame counter is kept here: the player reports neither the current frame nor seeks, so
// it is counted from the time played at the movie's frame rate.
const S = {player: null, url: "", meta: null, quality: "high", stretch: false, zoom: 1,
           base: 0, origin: 0, running: false, wanted: false, loaded: false};
function rate() { return (S.meta && S.meta.frameRate) || 12; }
function total() { return (S.meta && S.meta.numFrames) || 0; }
function frame() {
  const n = total();
  if (!n) return 0;
  let f = S.base;
  if (S.running) f += Math.floor((performance.now() - S.origin) * rate() / 1000);
  return f % n;
}
function hold() { S.base = frame(); S.running = false; }
function run() { if (!S.running) { S.origin = performance.now(); S.running = true; } }
function layout() {
  const p = S.player;
  if (!p) return;
  const W = window.innerWidth, H = window.innerHeight;
  let w = W, h = H;
  if (!S.stretch && S.meta && S.meta.width > 0 && S.meta.height > 0) {
    const s = Math.min(W / S.meta.width, H / S.meta.height);
    w = S.meta.width * s; h = S.meta.height * s;
  }
  w *= S.zoom; h *= S.zoom;
  p.style.width = w + "px"; p.style.height = h + "px";
  p.style.left = (W - w) / 2 + "px"; p.style.top = (H - h) / 2 + "px";
}
window.addEventListener("resize", layout);
document.addEventListener("dblclick", () => console.log("ostra:dblclick"));
document.addEventListener("contextmenu", e => e.preventDefault(), true);
window.ostra = {
  load(url, quality) {
    if (S.player) S.player.remove();
    S.url = url; S.quality = quality; S.meta = null; S.base = 0; S.running = false; S.loaded = false;
    S.wanted = true;
    const p = window.RufflePlayer.newest().createPlayer();
    S.player = p;
    document.getElementById("box").appendChild(p);
    // Frames count from the moment the movie has arrived, not from the request.
    p.addEventListener("loadedmetadata", () => {
      S.meta = p.metadata; S.loaded = true; layout();
      // A copy held by its own stop action keeps the player running: pausing before the first
      // picture would cover it with the player's start button.
      if (S.wanted) run();
    });
    layout();
    p.load({url: url, autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, preloader: false,
            contextMenu: "off", menu: false, scale: "exactFit", forceScale: true, quality: quality,
            letterbox: "off", allowNetworking: "none", openUrlMode: "deny", allowScriptAccess: false,
            upgradeToHttps: false, warnOnUnsupportedContent: false, logLevel: "error"});
  },
  play() { if (S.player) { S.player.play(); S.wanted = true; if (S.loaded) run(); } },
  stop() { if (S.player) { S.player.pause(); S.wanted = false; hold(); } },
  // The movie again, as a copy that starts at frame n (the control patched it).
  seek(url, n, play) {
    const meta = S.meta;
    this.load(url, S.quality);
    S.base = n; S.wanted = play;
    S.meta = meta; // the same movie: its frame count holds while the copy loads
  },
  gotoFrame(n) { const t = total(); S.base = t ? Math.max(0, Math.min(n, t - 1)) : 0; S.origin = performance.now(); },
  zoom(percent) { S.zoom = percent > 0 ? S.zoom * 100 / percent : 1; layout(); },
  scaleMode(mode) { S.stretch = mode === 2; layout(); },
  quality(q) { S.quality = q; },
  close() { if (S.player) S.player.remove(); S.player = null; S.meta = null; S.running = S.wanted = false; },
  state() {
    const p = S.player;
    return {frame: frame(), total: total(), playing: !!(p && p.isPlaying) && S.wanted, loaded: S.loaded,
            width: p ? p.offsetWidth : 0, height: p ? p.offsetHeight : 0, zoom: S.zoom};
  }
};
console.log("ostra:ready");
</script></body></html>
)HTML");
}

} // namespace ostra
