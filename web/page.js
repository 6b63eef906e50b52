// The page around the game: loading state, the application pause when the page is hidden, and
// window.munch, through which the page (and its tests) read the game and act in it.
'use strict';

(function () {
  var status = document.getElementById('status');
  var summary = document.getElementById('summary');
  var canvas = document.getElementById('game');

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
      var n = Module.lengthBytesUTF8(action) + 1;
      var text = Module._malloc(n);
      Module.stringToUTF8(action, text, n);
      var done = Module._munch_perform(text);
      Module._free(text);
      return done === 1;
    },
    // Copies of the data folder to the browser's storage finished so far, and whether one is due.
    dataWrites: function () { return Module.munchDataWrites; },
    dataBusy: function () { return Module.munchDataBusy(); },
  };
  window.munch = munch;

  function showSummary() {
    if (!munch.started || summary.hidden) return;
    var s = munch.summary();
    var lines = ['money ' + s.money + '   weight ' + s.weight + '   income ' + s.income,
      'screen ' + s.screen + '   balls ' + s.balls + '   pace ' + s.pace];
    Object.keys(s.upgrades).forEach(function (kind) {
      lines.push(kind + ': level ' + s.upgrades[kind].level + ', price ' + s.upgrades[kind].price);
    });
    summary.textContent = lines.join('\n');
  }

  window.Module = {
    canvas: canvas,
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
