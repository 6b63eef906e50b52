// The page around the game: loading state, the application pause when the page is hidden, and
// window.munch, through which the page (and its tests) read the game and act in it.
'use strict';

(function () {
  var status = document.getElementById('status');
  var summary = document.getElementById('summary');
  var canvas = document.getElementById('game');

  // Calls an exported game function with one string argument.
  function call(fn, text) {
    var n = Module.lengthBytesUTF8(text) + 1;
    var p = Module._malloc(n);
    Module.stringToUTF8(text, p, n);
    try {
      return fn(p);
    } finally {
      Module._free(p);
    }
  }
  // A box the game reports in canvas pixels from the bottom-left, in CSS pixels of the page
  // ({ x, y, width, height } from the top-left corner).
  function onPage(box) {
    if (!box) return null;
    var r = canvas.getBoundingClientRect();
    var sx = r.width / canvas.width, sy = r.height / canvas.height;
    return { x: r.left + box.x0 * sx, y: r.top + (canvas.height - box.y1) * sy,
      width: (box.x1 - box.x0) * sx, height: (box.y1 - box.y0) * sy };
  }

  var munch = {
    started: false,
    firstFrameMs: null, // milliseconds from the start of navigation to the first frame
    failure: null,
    // The game's summary (money, weight, upgrades, save file, ...).
    summary: function () {
      return JSON.parse(Module.UTF8ToString(Module._munch_summary()));
    },
    // A player action as in a headless-run script, without the time: "tap", "sell", "buy Income".
    perform: function (action) {
      return call(Module._munch_perform, action) === 1;
    },
    // Where the control a script action presses is drawn and can be pressed now, or null.
    control: function (action) {
      return onPage(JSON.parse(Module.UTF8ToString(call(Module._munch_control, action))));
    },
    // Where the interface object at a scene path ("Canvas/Hud/Money") is drawn, or null.
    element: function (path) {
      return onPage(JSON.parse(Module.UTF8ToString(call(Module._munch_element, path))));
    },
    // Clicks that taps (or the mouse) have delivered to the game's buttons.
    clicks: function () { return Module._munch_clicks(); },
    // The game's sound: its Web Audio context ('suspended' until the first touch, then 'running').
    audio: function () { return Module.munchAudioContext ? Module.munchAudioContext() : null; },
    playingSounds: function () { return Module.munchPlayingSounds ? Module.munchPlayingSounds() : 0; },
    // Copies of the data folder to the browser's storage finished so far, and whether one is due.
    dataWrites: function () { return Module.munchDataWrites; },
    dataBusy: function () { return Module.munchDataBusy(); },
  };
  window.munch = munch;

  function showSummary() {
    if (!munch.started || summary.hidden) return;
    var s = munch.summary();
    if (s.distance !== undefined) {  // the runner's own figures
      summary.textContent = 'screen ' + s.screen + '\ndistance ' + s.distance + ' m   coins ' + s.coins +
        '   deaths ' + s.deaths;
      return;
    }
    var lines = ['money ' + s.money + '   weight ' + s.weight + '   income ' + s.income,
      'screen ' + s.screen + '   balls ' + s.balls + '   pace ' + s.pace];
    Object.keys(s.upgrades).forEach(function (kind) {
      lines.push(kind + ': level ' + s.upgrades[kind].level + ', price ' + s.upgrades[kind].price);
    });
    summary.textContent = lines.join('\n');
  }

  var scene = new URLSearchParams(location.search).get('scene');
  window.Module = {
    canvas: canvas,
    arguments: scene ? ['--scene', scene] : [],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onFirstFrame: function () {
      munch.started = true;
      munch.firstFrameMs = performance.now();
      status.hidden = true;
      // Until the game draws into the canvas, the page shows what the game reports.
      if (!Module.munchDraws) {
        summary.hidden = false;
        showSummary();
        setInterval(showSummary, 250);
      }
      document.body.dataset.firstFrame = 'yes';
    },
    onFailure: function (why) {
      munch.failure = why;
      status.textContent = 'Sorry, ' + why + '.';
    },
    onAbort: function (why) {
      munch.failure = String(why);
      status.textContent = 'Sorry, the game stopped.';
    },
  };

  // A phone puts the page away when the player switches apps: that is the game's pause, and the
  // game saves then.
  document.addEventListener('visibilitychange', function () {
    if (munch.started) Module._munch_pause(document.hidden ? 1 : 0);
  });
  window.addEventListener('pagehide', function () {
    if (munch.started) Module._munch_pause(1);
  });
  window.addEventListener('pageshow', function () {
    if (munch.started && !document.hidden) Module._munch_pause(0);
  });
})();
