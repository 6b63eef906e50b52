// Runs inside the game's module before main: the data folder lives in the browser's IndexedDB.
// It is read into memory before the game starts, and written back after every replaced file.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('munch-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('munch: saved progress could not be read', err);
    removeRunDependency('munch-data');
  });
});

// One copy at a time; saves that come in meanwhile are covered by one more copy after it.
(function () {
  var busy = false, again = false;
  Module.munchDataWrites = 0; // copies finished, for the page's tests
  Module.munchDataBusy = function () { return busy || again; };
  Module.munchSyncData = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('munch: progress could not be stored', err);
      else Module.munchDataWrites++;
      if (again) { again = false; Module.munchSyncData(); }
    });
  };
})();

// Touch is the primary pointer: the first finger down presses, moves and lets go, at once (no
// click emulation, no delay). The events stop here, so neither the browser's emulated mouse nor
// the window layer's own touch handling sees them again.
(function () {
  var finger = null;
  function at(touch) {
    var c = Module.canvas, r = c.getBoundingClientRect();
    return [(touch.clientX - r.left) * c.width / r.width, c.height - (touch.clientY - r.top) * c.height / r.height];
  }
  function find(list) {
    for (var i = 0; i < list.length; i++) if (list[i].identifier === finger) return list[i];
    return null;
  }
  function handle(e) {
    if (e.target !== Module.canvas) return;
    e.preventDefault();
    e.stopPropagation();
    if (!Module._munch_pointer || !Module.munchDraws) return;
    var t, p;
    if (e.type === 'touchstart') {
      if (finger !== null) return;
      t = e.changedTouches[0];
      finger = t.identifier;
      p = at(t);
      Module._munch_pointer(0, p[0], p[1]);
    } else if (e.type === 'touchmove') {
      if ((t = find(e.changedTouches))) { p = at(t); Module._munch_pointer(1, p[0], p[1]); }
    } else if ((t = find(e.changedTouches))) {
      finger = null;
      // A cancelled touch lets go off the screen, so it clicks nothing.
      p = e.type === 'touchend' ? at(t) : [-1, -1];
      Module._munch_pointer(2, p[0], p[1]);
    }
  }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    window.addEventListener(type, handle, { capture: true, passive: false });
  });

  // Browsers keep sound off until the player touches, clicks or types; each such gesture resumes
  // the game's audio context until it runs.
  function audio() { return typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null; }
  Module.munchAudioContext = audio;
  // Sounds playing now (emscripten's OpenAL sources in the playing state), for the page's tests.
  Module.munchPlayingSounds = function () {
    if (typeof AL === 'undefined' || !AL.currentCtx) return 0;
    return Object.keys(AL.currentCtx.sources).filter(function (id) {
      return AL.currentCtx.sources[id].state === 0x1012; // AL_PLAYING
    }).length;
  };
  ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(type, function () {
      var a = audio();
      if (a && a.state === 'suspended') a.resume();
    }, true);
  });
})();
