// Runs inside the game's module before main: the data folder lives in the browser's IndexedDB.
// It is read into memory before the game starts, and written back after every replaced file.
//
// Every save is written to IndexedDB in one transaction that is started and committed before this
// call returns, so the write is under way even when the page is hidden or closed right after it
// (IDBFS's own sync first reads the database back, and a page being closed may not get that far).
// The data folder is small (the save file, the preferences): each write carries all of it, and
// what was there but is gone now is deleted.
// The marks name the stages of the start for bench/web_profile.mjs: this script runs, the game's
// files are in (wasm and data), the saved progress is read, the build is known to be the one to
// start (a start from the service worker's copy), main returns, the first frame.
performance.mark('munch:script');

// The wasm the page began compiling as it loaded (index.html), instantiated with this script's
// imports.
if (typeof window === 'object' && window.munchWasm) {
  Module.instantiateWasm = function (imports, receive) {
    window.munchWasm.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) {
        return { instance: instance, module: module };
      });
    }).then(function (made) {
      receive(made.instance, made.module);
    }, function (e) {
      abort('the game could not be loaded: ' + e);
    });
    return {};
  };
}

(function () {
  // The page's warm-up worker (web/warm.js) keeps its data folder in its own memory: it reads
  // nothing the player stored and writes nothing back.
  if (Module.munchWarmUp) {
    Module.preInit = Module.preInit || [];
    Module.preInit.push(function () { FS.mkdir('/data'); });
    return;
  }
  var pending = 0;
  var wholeSync = false, syncAgain = false;
  var stored = {}; // paths IndexedDB holds, as far as this page knows
  Module.munchDataWrites = 0; // writes completed, for the page's tests
  Module.munchDataBusy = function () { return pending > 0; };
  Module.munchSyncData = function () {
    var mount = FS.lookupPath('/data').node.mount;
    var db = IDBFS.dbs['/data'];
    if (!db) {
      // The database is not open (still being made on a first visit, or the first read failed to
      // open it): IDBFS's own sync opens it and writes the folder. One at a time; a save meanwhile
      // is written by one more sync after it.
      if (wholeSync) {
        syncAgain = true;
        return;
      }
      var snapshot = {};
      IDBFS.getLocalSet(mount, function (err, set) { if (!err) snapshot = set.entries; });
      wholeSync = true;
      pending++;
      FS.syncfs(false, function (err) {
        wholeSync = false;
        if (err) console.warn('munch: progress could not be stored', err);
        else {
          Module.munchDataWrites++;
          stored = snapshot;
        }
        if (syncAgain) {
          syncAgain = false;
          Module.munchSyncData();
        }
        pending--;
      });
      return;
    }
    var local;
    IDBFS.getLocalSet(mount, function (err, set) {
      if (err) console.warn('munch: progress could not be stored', err);
      else local = set.entries;
    });
    if (!local) return;
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      console.warn('munch: progress could not be stored', e);
      return;
    }
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    // Folders before the files in them; deletions deepest first.
    Object.keys(local).sort().forEach(function (path) {
      IDBFS.loadLocalEntry(path, function (err, entry) {
        if (err) console.warn('munch: ' + path + ' could not be stored', err);
        else store.put(entry, path);
      });
    });
    Object.keys(stored).filter(function (path) { return !local[path]; }).sort().reverse()
      .forEach(function (path) { store.delete(path); });
    var before = stored;
    stored = local;
    pending++;
    tx.oncomplete = function () { pending--; Module.munchDataWrites++; };
    tx.onabort = function () {
      pending--;
      // What the failed write was to delete may still be there: the next write deletes it.
      Object.keys(before).forEach(function (path) { if (!stored[path]) stored[path] = before[path]; });
      console.warn('munch: progress could not be stored', tx.error);
    };
    if (tx.commit) tx.commit();
  };
  // The progress is read while the game's files are still coming, not after them. The page itself
  // began reading it (index.html); once the wasm's memory is up (preRun), what it read is put in
  // place through IDBFS's own entry writer, and its database connection is the one later writes
  // use. Without that read (a first visit, an error, another IDBFS layout) the database is opened
  // at once and IDBFS reads it once the memory is up.
  var early = window.munchStored || null;
  var memoryUp = false, opening = false, opened = false, started = false, finished = false;
  // main waits for the saved progress, for the runtime (the static constructors, which run while
  // the progress is still being read) and for the page's word that its build is the one to start
  // (web/page.js): a page that loads again for a newer build never starts, so it shows and writes
  // nothing.
  Module.noInitialRun = true;
  var holds = 2; // the progress and the runtime
  function release() {
    if (--holds === 0 && !ABORT) callMain(arguments_);
  }
  if (Module.munchBuildCheck) {
    holds++;
    Module.munchBuildCheck.then(function (start) {
      performance.mark('munch:build');
      if (start) release();
    });
  }
  Module.postRun = Module.postRun || [];
  Module.postRun.push(release);
  function usable() {
    return early && early.entries && IDBFS.DB_VERSION === 21 && IDBFS.DB_STORE_NAME === 'FILE_DATA';
  }
  function done() {
    finished = true;
    performance.mark('munch:storage');
    release();
  }
  function placeEarlyRead() {
    if (early.db) IDBFS.dbs['/data'] = early.db;
    // A first visit: the database is made now, beside the start, so that saves are written to it
    // at once; the start does not wait for it.
    else IDBFS.getDB('/data', function (err) {
      if (err) console.warn('munch: progress cannot be stored', err);
    });
    var placed = {};
    // Sorted, a folder comes before what is in it.
    Object.keys(early.entries).sort().forEach(function (path) {
      IDBFS.storeLocalEntry(path, early.entries[path], function (err) {
        // One that cannot be put in place is left as it is in the database (not deleted later).
        if (err) console.warn('munch: ' + path + ' could not be read back', err);
        else placed[path] = { timestamp: early.entries[path].timestamp };
      });
    });
    stored = placed;
    done();
  }
  function step() {
    if (started || (early && !early.done)) return;
    if (usable()) {
      // Entries are put in place once the wasm's memory is up; none (a first visit) at once.
      if (memoryUp || !Object.keys(early.entries).length) {
        started = true;
        placeEarlyRead();
      }
      return;
    }
    if (early && early.db) early.db.close();
    early = null;
    if (!opening) {
      opening = true;
      IDBFS.getDB('/data', function () {
        opened = true; // a failure is met again, and reported, by the sync
        step();
      });
    }
    if (!opened || !memoryUp) return;
    started = true;
    FS.syncfs(true, function (err) {
      if (err) console.warn('munch: saved progress could not be read', err);
      else stored = IDBFS.getLocalSet(FS.lookupPath('/data').node.mount, function (e, set) {
        return set ? set.entries : {};
      });
      done();
    });
  }
  Module.preInit = Module.preInit || [];
  Module.preInit.push(function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    if (early) early.then = step;
    step();
  });
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    performance.mark('munch:files');
    memoryUp = true;
    step();
  });
})();

// The packed files (the assets, the font) are put in place as they come: each is a memory file
// holding its part of the package, as the file packager's own way makes it, but made in its folder
// at once. That way resolves the path again for each step (create, open, write, close and two mode
// changes), about ten path walks a file, on the main thread during the start. Anything else (a file
// of a folder that is not in memory, one already there, data that is not bytes) goes that way.
(function () {
  Module.preInit = Module.preInit || [];
  Module.preInit.push(function () {
    var packaged = Module.FS_createDataFile;
    var folders = {};
    Module.FS_createDataFile = function (parent, name, data, canRead, canWrite, canOwn) {
      // The packager names the whole path as the parent, with no name.
      var path = typeof parent === 'string' && !name ? parent : null;
      var slash = path ? path.lastIndexOf('/') : -1;
      if (slash <= 0 || !canOwn || !(data instanceof Uint8Array) || data.buffer === HEAP8.buffer)
        return packaged.apply(this, arguments);
      var folderPath = path.slice(0, slash), base = path.slice(slash + 1);
      var folder = folders[folderPath];
      if (!folder) {
        try {
          folder = FS.lookupPath(folderPath, { follow: true }).node;
        } catch (e) {
          return packaged.apply(this, arguments);
        }
        if (folder.mount.type !== MEMFS || !FS.isDir(folder.mode)) return packaged.apply(this, arguments);
        folders[folderPath] = folder;
      }
      if (!base || base === '.' || base === '..' || folder.contents[base]) return packaged.apply(this, arguments);
      var node = MEMFS.createNode(folder, base, FS.getMode(canRead, canWrite) | 32768 /* a regular file */, 0);
      node.contents = data;
      node.usedBytes = data.length;
      return node;
    };
  });
})();

// Touch is the primary pointer: the first finger down presses, moves and lets go, at once (no
// click emulation, no delay). The events stop here, so neither the browser's emulated mouse nor
// the window layer's own touch handling sees them again.
(function () {
  if (Module.munchWarmUp) return; // no page, touch or sound in the worker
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
  // Sounds started so far (each play of a source, a replay too), for the page's tests: a short cue
  // may be over before a test looks at what is playing.
  var started = 0;
  Module.munchSoundsStarted = function () { return started; };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (typeof AL === 'undefined' || !AL.setSourceState) return;
    var setState = AL.setSourceState;
    AL.setSourceState = function (src, state) {
      if (state === 0x1012) started++; // AL_PLAYING
      return setState.apply(this, arguments);
    };
  });
  ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(type, function () {
      var a = audio();
      if (a && a.state === 'suspended') a.resume();
    }, true);
  });
})();
