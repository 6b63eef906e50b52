// Linked into the page's runtime (--js-library): the file system without thrown errors for names
// that are not there.
//
// A memory folder's lookup of a missing name throws, and whoever asked catches it: the file
// system's start asks so for each of the thirty folders, devices and links it makes (its own, the
// packed files' folders, the data folder, the standard streams), and the game's start and saves
// for each file they look for or write anew (the save, its temporary, the preferences). The
// browser makes each thrown error a message with its place in the script: the first one of a page
// takes milliseconds on a slow phone, each later one a fraction of one. A memory folder holds no
// name that is not in the file system's table of names (its own lookup never finds one), so here
// a missing name is found so in that table, and the callers are given the answer they would have
// caught: the same results and errors, nothing thrown. Anything else (another kind of folder, a
// link on the way, a folder that may not be searched) goes the file system's own way.
mergeInto(LibraryManager.library, {
  $munchQuiet__deps: ['$FS', '$MEMFS', '$PATH', '$PATH_FS'],
  $munchQuiet: {
    // The node named `name` in the memory folder `dir`, null if there is none, undefined if `dir`
    // is not a memory folder that may be searched.
    child: function (dir, name) {
      if (!FS.isDir(dir.mode) || dir.node_ops.lookup !== MEMFS.node_ops.lookup || FS.mayLookup(dir)) return undefined;
      for (var node = FS.nameTable[FS.hashName(dir.id, name)]; node; node = node.name_next) {
        if (node.parent.id === dir.id && node.name === name) return node;
      }
      return null;
    },
    // The node at `path`, null if looking it up would throw the missing-name error, undefined if
    // that is not known here.
    find: function (path) {
      if (typeof path !== 'string' || !FS.root) return undefined;
      var parts = PATH_FS.resolve(FS.cwd(), path).split('/');
      var current = FS.root;
      for (var i = 0; i < parts.length; i++) {
        if (!parts[i]) continue;
        var next = munchQuiet.child(current, parts[i]);
        if (!next) return next;
        current = FS.isMountpoint(next) ? next.mounted.root : next;
        if (FS.isLink(current.mode)) return undefined;
      }
      return current;
    },
    missing: function (path) {
      return munchQuiet.find(path) === null;
    },
    // Set for the one lookup a caller makes of a path known to be missing: the lookup answers
    // "nothing" as the caller's catch would have.
    path: null,
    node: null,
  },

  // Run before the file system's own start.
  munch_quiet_fs__deps: ['$munchQuiet'],
  munch_quiet_fs: function () {
    // The file system's error, as its own start would make it, but on a plain object made from the
    // error prototype rather than an error made for the purpose: making an error records where it
    // was made, and with the browser's developer tools attached (as the benchmarks and tests drive
    // it) the first one made in a page looks up its place in the whole script first, tens of
    // milliseconds of a slowed start. (Without them it costs nothing; the file system's errors keep
    // a fixed stack text either way, as the start gave its shared error.)
    if (!FS.ErrnoError) {
      FS.ErrnoError = function ErrnoError(errno, node) {
        this.node = node;
        this.setErrno = function (errno) {
          this.errno = errno;
        };
        this.setErrno(errno);
        this.message = 'FS error';
      };
      FS.ErrnoError.prototype = Object.create(Error.prototype);
      FS.ErrnoError.prototype.constructor = FS.ErrnoError;
      FS.ErrnoError.prototype.stack = '<generic error, no stack>';
      FS.genericErrors[44] = new FS.ErrnoError(44); // ENOENT, shared: thrown often
      FS.genericErrors[44].stack = '<generic error, no stack>';
    }
    // Whether a name may be made in a folder: the same answers, taken from the table of names.
    var mayCreate = FS.mayCreate;
    FS.mayCreate = function (dir, name) {
      var node = munchQuiet.child(dir, name);
      if (node === undefined) return mayCreate(dir, name);
      return node ? 20 /* EEXIST */ : FS.nodePermissions(dir, 'wx');
    };
    var lookupPath = FS.lookupPath;
    FS.lookupPath = function (path, opts) {
      if (munchQuiet.path !== null && munchQuiet.path === path) {
        munchQuiet.path = null;
        return { path: PATH_FS.resolve(FS.cwd(), path), node: null };
      }
      return lookupPath(path, opts);
    };
    var lookupNode = FS.lookupNode;
    FS.lookupNode = function (parent, name) {
      var quiet = munchQuiet.node;
      if (quiet !== null && quiet.name === name && quiet.parent === FS.getPath(parent)) {
        munchQuiet.node = null;
        return null;
      }
      return lookupNode(parent, name);
    };
    // Opening a missing file to make it: its lookup (in a catch of its own) is answered at once.
    var open = FS.open;
    FS.open = function (path, flags) {
      if (typeof path === 'string' && path !== '' && munchQuiet.missing(path)) munchQuiet.path = PATH.normalize(path);
      try {
        return open.apply(this, arguments);
      } finally {
        munchQuiet.path = null;
      }
    };
    // Renaming onto a name that is not taken: the lookup of the name taken over (in a catch of its
    // own) is answered at once. (Not when the file renamed is missing too: that is an error.)
    var rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      if (typeof newPath === 'string' && munchQuiet.missing(newPath) && !munchQuiet.missing(oldPath)) {
        var target = PATH_FS.resolve(FS.cwd(), newPath);
        if (target !== PATH_FS.resolve(FS.cwd(), oldPath)) {
          munchQuiet.node = { parent: PATH.dirname(target), name: PATH.basename(newPath) };
        }
      }
      try {
        return rename.apply(this, arguments);
      } finally {
        munchQuiet.node = null;
      }
    };
  },
});

// The calls that report a missing file to the game (stat, lstat, open without creating) answer it
// before asking the file system, which would throw it; anything else is theirs as before.
(function () {
  var lib = LibraryManager.library;
  function before(name, body) {
    var kept = 'munch_thrown' + name;
    lib[kept] = lib[name];
    lib[kept + '__deps'] = lib[name + '__deps'];
    var items = {};
    items[name] = body;
    items[name + '__deps'] = [kept, '$munchQuiet'];
    mergeInto(lib, items);
  }
  before('__syscall_stat64', function (path, buf) {
    if (munchQuiet.missing(UTF8ToString(path))) return -44; // ENOENT
    return _munch_thrown__syscall_stat64(path, buf);
  });
  before('__syscall_lstat64', function (path, buf) {
    if (munchQuiet.missing(UTF8ToString(path))) return -44;
    return _munch_thrown__syscall_lstat64(path, buf);
  });
  before('__syscall_fstatat64', function (dirfd, path, buf, flags) {
    var name = UTF8ToString(path);
    // A path from the working folder (AT_FDCWD) or from the root; one from an open folder goes the
    // file system's way.
    if (name !== '' && (name[0] === '/' || dirfd === -100) && munchQuiet.missing(name)) return -44;
    return _munch_thrown__syscall_fstatat64(dirfd, path, buf, flags);
  });
  // Opening a file in a folder that is not there, or making a folder that is.
  before('__syscall_open', function (path, flags, varargs) {
    var name = UTF8ToString(path);
    if (flags & 64 /* O_CREAT */) {
      if (name !== '' && munchQuiet.missing(PATH.dirname(PATH_FS.resolve(FS.cwd(), name)))) return -44;
    } else if (munchQuiet.missing(name)) {
      return -44;
    }
    return _munch_thrown__syscall_open(path, flags, varargs);
  });
  before('__syscall_mkdir', function (path, mode) {
    var name = PATH.normalize(UTF8ToString(path));
    if (name[name.length - 1] === '/') name = name.substr(0, name.length - 1);
    var base = PATH.basename(name);
    if (base && base !== '.' && base !== '..' && munchQuiet.find(name)) return -20; // EEXIST
    return _munch_thrown__syscall_mkdir(path, mode);
  });

  // Made so before the file system's own start code, which makes the first of those folders as the
  // script runs.
  var start = lib.$FS__postset;
  lib.$FS__postset = function () {
    return '_munch_quiet_fs();' + (typeof start === 'function' ? start() : start);
  };
})();
