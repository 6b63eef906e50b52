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
