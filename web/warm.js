// The page's warm-up worker (started by index.html). It compiles the game's wasm off the page's
// thread and hands the module to the page. The browser compiles each function of it the first time
// it runs, on the thread that runs it, and keeps the code for every copy of the module in the page:
// so this worker then runs the game's start without a screen (main's "--warm-up") while the page
// is still loading, and most of what the page's own start runs is compiled by then. It reads and
// writes nothing the player stored. It says 'done' or 'failed' when its start is over; 'failed'
// before the module is handed over tells the page to compile the wasm itself.
'use strict';

function start(given) {
  function end(outcome) {
    self.postMessage(outcome);
    self.close();
  }
  var url = given.files['munch.wasm'];
  function get() {
    return fetch(url, { credentials: 'same-origin' }).then(function (answer) {
      if (!answer.ok) throw new Error(url + ' answered ' + answer.status);
      return answer;
    });
  }
  // As the page does: a host that sends the wasm under another type gets it compiled from its bytes.
  function fromBytes() {
    return get().then(function (answer) { return answer.arrayBuffer(); }).then(WebAssembly.compile);
  }
  var compiled = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(get()).catch(fromBytes) : fromBytes();
  compiled.then(function (module) {
    self.postMessage(module);
    self.Module = {
      munchWarmUp: true,
      arguments: ['--warm-up'].concat(given.arguments || []),
      locateFile: function (path, prefix) { return prefix + (given.files[path] || path); },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(module, imports).then(function (instance) {
          receive(instance, module);
        }, function () { end('failed'); });
        return {};
      },
      print: function () {},
      printErr: function () {},
      // After main has returned (the runtime stays up, so onExit is not called).
      postRun: [function () { end(EXITSTATUS === 0 ? 'done' : 'failed'); }],
      onAbort: function () { end('failed'); },
    };
    self.importScripts(given.files['munch.js']);
  }).catch(function () { end('failed'); });
}

// What to do comes in the worker's address ('#' and the JSON of { files, arguments }), so the work
// begins as soon as this script has run.
start(JSON.parse(decodeURIComponent(self.location.hash.slice(1))));
