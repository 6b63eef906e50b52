// The page's warm-up worker (started by index.html). The browser compiles each function of the
// game's wasm the first time it runs, on the thread that runs it, and code compiled from the same
// bytes serves every copy of the module in the page. This worker compiles the game's wasm and runs
// the game's start without a screen (main's "--warm-up") while the page is still loading, so most
// of what the page's own start runs is compiled by then, and the page's thread does less. It reads
// and writes nothing the player stored. It says 'done' or 'failed' when its start is over.
'use strict';

self.onmessage = function (event) {
  var given = event.data;
  self.onmessage = null;
  function end(outcome) {
    self.postMessage(outcome);
    self.close();
  }
  var url = given.files['munch.wasm'];
  var answer = fetch(url, { credentials: 'same-origin' }).then(function (a) {
    if (!a.ok) throw new Error(url + ' answered ' + a.status);
    return a;
  });
  var compiled = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(answer) : answer.then(function (a) {
    return a.arrayBuffer();
  }).then(WebAssembly.compile);
  self.Module = {
    munchWarmUp: true,
    arguments: ['--warm-up'].concat(given.arguments || []),
    locateFile: function (path, prefix) { return prefix + (given.files[path] || path); },
    instantiateWasm: function (imports, receive) {
      compiled.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          receive(instance, module);
        });
      }).catch(function () { end('failed'); });
      return {};
    },
    print: function () {},
    printErr: function () {},
    // After main has returned (the runtime stays up, so onExit is not called).
    postRun: [function () { end(EXITSTATUS === 0 ? 'done' : 'failed'); }],
    onAbort: function () { end('failed'); },
  };
  try {
    self.importScripts(given.files['munch.js']);
  } catch (e) {
    end('failed');
  }
};
