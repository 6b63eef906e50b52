// The page around the game: loading state, the application pause when the page is hidden, the
// phone's safe area, the service worker that keeps the game for offline starts, and window.munch,
// through which the page (and its tests) read the game and act in it.
'use strict';

(function () {
  // The browser's first audio context waits on its audio service starting, a tenth of a second in
  // which the page stands still; asking for the output devices starts that service without waiting,
  // so it is up when the game opens its sound. (Only secure pages have the devices to ask.)
  if (navigator.mediaDevices && navigator.mediaDevices.enumerateDevices) {
    navigator.mediaDevices.enumerateDevices().catch(function () {});
  }

  var status = document.getElementById('status');
  var summary = document.getElementById('summary');
  var canvas = document.getElementById('game');
  var safeArea = document.getElementById('safe-area');
  var versionTag = document.querySelector('meta[name="munch-version"]');

  // "Loading…" shows only once the start takes a while. On a quick start the player would not
  // read it, and its text would be the page's first: the browser's fonts are set up for it on the
  // busiest stretch of the start, about a twentieth of a slow phone's.
  var loadingText = setTimeout(function () {
    if (!munch.started && !munch.failure && !munch.reloading) status.textContent = 'Loading…';
  }, 1000);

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
    version: versionTag ? versionTag.content : null, // the build, as web/pack.py named it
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
    // Whether the game has opened its sound (with its second frame; it may have found no device).
    soundOpened: function () { return !!Module.munchSoundOpened; },
    // The game's sound: its Web Audio context ('suspended' until the first touch, then 'running').
    audio: function () { return Module.munchAudioContext ? Module.munchAudioContext() : null; },
    playingSounds: function () { return Module.munchPlayingSounds ? Module.munchPlayingSounds() : 0; },
    soundsStarted: function () { return Module.munchSoundsStarted ? Module.munchSoundsStarted() : 0; },
    // Copies of the data folder to the browser's storage finished so far, and whether one is due.
    dataWrites: function () { return Module.munchDataWrites; },
    dataBusy: function () { return Module.munchDataBusy(); },
    // The safe-area insets the game holds, in canvas pixels ({ left, top, right, bottom }).
    safeArea: function () { return JSON.parse(Module.UTF8ToString(Module._munch_safe_area_json())); },
    // Whether the browser promised to keep the storage (navigator.storage.persist()), once it said.
    persisted: null,
    // The service worker: 'none' (plain HTTP, or no support), 'registering', 'ready' or 'failed'.
    worker: 'none',
    // The warm-up worker (index.html): 'none', 'running', 'done', 'failed' or 'stopped'.
    warmUp: function () { return window.munchWarmUp ? window.munchWarmUp.state : 'none'; },
    // The newer build this page is loading again for (it does not start then), or null.
    reloading: null,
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

  // A page the service worker gave from its copy loads the game's files at once, but the game
  // starts (web/pre.js holds main) only once the worker has heard which build the network serves:
  // when it is another build, the page loads again (the worker then gives that build's page) and
  // this one never starts, so it neither shows nor writes anything. A reload for a build that then
  // does not come (a worker ended meanwhile) is not tried twice in a row.
  // The build reloaded for is read (and forgotten) once it matters, when the answer is in or after
  // the first frame: the page's first look at its session storage waits on the browser, a few
  // milliseconds of a slow phone's start.
  var tried;
  function reloadedFor() {
    if (tried === undefined) {
      tried = null;
      try {
        tried = sessionStorage.getItem('munch-reloaded-for');
        if (tried !== null) sessionStorage.removeItem('munch-reloaded-for');
      } catch (e) {}
    }
    return tried;
  }
  var buildCheck = null;
  if (navigator.serviceWorker && navigator.serviceWorker.controller && munch.version) {
    buildCheck = fetch('latest-build?page=' + munch.version, { cache: 'no-store' }).then(function (answer) {
      return answer.ok ? answer.json() : { version: null };
    }).then(function (latest) {
      var before = reloadedFor();
      if (!latest.version || latest.version === munch.version || latest.version === before) return true;
      try { sessionStorage.setItem('munch-reloaded-for', latest.version); } catch (e) {}
      munch.reloading = latest.version;
      location.reload();
      return false;
    }, function () { return true; });
  }

  var scene = new URLSearchParams(location.search).get('scene');
  window.Module = {
    canvas: canvas,
    arguments: scene ? ['--scene', scene] : [],
    // The game's files carry their content in their names (web/pack.py); the page lists them.
    locateFile: function (path, prefix) {
      return prefix + ((window.munchFiles && window.munchFiles[path]) || path);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // Resolves to whether this page's build is to start (see above), or null: start at once.
    munchBuildCheck: buildCheck,
    onRuntimeInitialized: function () { performance.mark('munch:runtime'); },
    onFirstFrame: function () {
      munch.started = true;
      munch.firstFrameMs = performance.now();
      performance.mark('munch:first-frame');
      clearTimeout(loadingText);
      if (window.munchWarmUp) window.munchWarmUp.stop(); // no longer of use (index.html)
      status.hidden = true;
      // Until the game draws into the canvas, the page shows what the game reports.
      if (!Module.munchDraws) {
        summary.hidden = false;
        showSummary();
        setInterval(showSummary, 250);
      }
      document.body.dataset.firstFrame = 'yes';
      reloadedFor();
      reportSafeArea();
      keepStorage();
      registerWorker();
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

  // A phone puts the page away when the player switches apps, and may end it then without another
  // word: that is the game's pause, the game saves, and the save is in IndexedDB's hands before the
  // handler returns (web/pre.js).
  function putAway() {
    if (!munch.started) return;
    Module._munch_pause(1);
    Module.munchSyncData();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) putAway();
    else if (munch.started) Module._munch_pause(0);
  });
  window.addEventListener('pagehide', putAway);
  window.addEventListener('pageshow', function () {
    if (munch.started && !document.hidden) Module._munch_pause(0);
  });

  // The safe area as insets from the canvas's edges in its own pixels (on a desktop the canvas is a
  // column in the middle and reaches no edge). Measured again when the insets, the page or the
  // canvas's pixel size change.
  var lastInsets = '', firstMeasure = true;
  function reportSafeArea() {
    if (!munch.started) return;
    // The first measure waits for the browser's own layout of the page, right after which a resize
    // observer reports what it watches anew: measured at once, the first frame would lay it out.
    if (firstMeasure && resized) {
      firstMeasure = false;
      resized.unobserve(canvas);
      resized.observe(canvas);
      return;
    }
    firstMeasure = false;
    var c = canvas.getBoundingClientRect(), s = safeArea.getBoundingClientRect();
    if (!c.width || !c.height) return;
    var sx = canvas.width / c.width, sy = canvas.height / c.height;
    var insets = [Math.max(0, s.left - c.left) * sx, Math.max(0, s.top - c.top) * sy,
      Math.max(0, c.right - s.right) * sx, Math.max(0, c.bottom - s.bottom) * sy];
    var key = insets.join(',');
    if (key === lastInsets) return;
    lastInsets = key;
    Module._munch_safe_area(insets[0], insets[1], insets[2], insets[3]);
  }
  if (window.ResizeObserver) {
    var resized = new ResizeObserver(reportSafeArea);
    resized.observe(safeArea);
    resized.observe(canvas);
  }
  new MutationObserver(reportSafeArea).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
  window.addEventListener('resize', reportSafeArea);
  window.addEventListener('orientationchange', reportSafeArea);

  // Browsers may clear a site's storage when space runs short, unless asked to keep it.
  function keepStorage() {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (granted) { munch.persisted = granted; },
      function () { munch.persisted = false; });
  }

  // Service workers exist only on secure origins (HTTPS, or this machine): over plain HTTP on the
  // network the page plays as it is, loaded from the server each time. The worker's address names
  // the build, so a page from the network that is newer than the worker in charge brings its own
  // worker in at once (to take over at the next start), not when the browser next thinks of it.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    munch.worker = 'registering';
    navigator.serviceWorker.register('sw.js?' + munch.version).then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      munch.worker = 'ready';
    }, function (e) {
      munch.worker = 'failed';
      console.warn('munch: the game cannot be kept for offline starts: ' + e);
    });
  }

  // The game's script (asked for with the page, index.html) runs once it is in and compiled, not
  // once the page's parser, which may yield to the first layout first, reaches a tag of it at the
  // end of the page. It needs window.Module, made above.
  var game = document.createElement('script');
  game.src = (window.munchFiles && window.munchFiles['munch.js']) || 'munch.js';
  document.body.appendChild(game);
})();
