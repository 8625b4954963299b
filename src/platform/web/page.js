// The page side of the web layer: forms as windows in the page, message boxes as modal dialogs,
// fullscreen as the display mode, and the key, close and size events queued for the program,
// which takes them when it delivers events (web_platform.cpp). Nothing here calls into the
// program: the program is suspended between frames, and an event that ran a handler then would
// run it inside another.
//
// No frame is drawn while nobody can see one: in a hidden tab, or while the browser has taken a
// canvas's WebGL context away (a GPU reset, a driver update, a phone freeing memory). The frame
// waits until the tab is shown, or the context given back, and the animation goes on from the
// program's clock; an event (Escape, the close button) lets the program take it meanwhile. On a
// touch screen the page offers the program's keys as buttons.
//
// A form's title bar drags it, by mouse or finger, and no form leaves the page's view: when the
// page is resized or a phone turned, a form that would be cut off is moved back in.
//
// The program starts before its images have come: the page fetches them meanwhile (the files
// its <meta name="vermicor-data"> names, into Data/), so the question is asked as soon as the
// program runs, and the program waits for them only where it opens them (dataReady). A site
// with a service worker (sw.js beside the page) is registered with it, which keeps the site for
// offline use.
var vermicorPage = {
  events: [],  // [kind, form, key code, modifiers, code]
  kinds: null,  // the events' kinds, and the dialogs' answers, as the program gave them (start)
  answers: null,
  forms: {},
  switched: null,  // the display mode [width, height] while the page is fullscreen
  cursorHidden: false,
  boxOpen: false,
  ended: false,
  frames: 0,  // the frames presented
  settle: null,  // the waiting frame's: it looks again whether it may go on

  dpr: function() { return window.devicePixelRatio || 1; },
  screen: function() { return document.getElementById('vermicor-screen'); },
  desk: function() { return document.getElementById('vermicor-desk'); },

  // A key pressed and released as the program takes a key press: the release at a later event
  // delivery than the press, as a person's comes.
  pressKey: function(keyCode, code) {
    var kinds = vermicorPage.kinds;
    vermicorPage.queue([kinds.keyDown, 0, keyCode, 0, code], [kinds.delivered, 0, 0, 0, ''],
                       [kinds.keyUp, 0, keyCode, 0, code]);
  },

  // Events for the program's next delivery; a frame that waits to be drawn lets it take them.
  queue: function() {
    var page = vermicorPage;
    Array.prototype.push.apply(page.events, arguments);
    page.wake();
  },

  // What must be seen while the page is fullscreen too (the touch keys, the notice of a lost
  // context) goes into the fullscreen element: nothing else of the page is drawn then.
  keepInView: function() {
    var into = document.fullscreenElement || document.body;
    ['vermicor-keys', 'vermicor-notice'].forEach(function(id) {
      var element = document.getElementById(id);
      if (element && element.parentNode !== into) into.appendChild(element);
    });
  },

  // A frame may be drawn: the tab is shown and no canvas has lost its context.
  drawable: function() {
    var forms = vermicorPage.forms;
    return !document.hidden && !Object.keys(forms).some(function(id) { return forms[id].lost; });
  },

  // Something a waiting frame waits for may have changed.
  wake: function() {
    var page = vermicorPage;
    var notice = document.getElementById('vermicor-notice');
    if (notice) {
      notice.hidden = !Object.keys(page.forms).some(function(id) { return page.forms[id].lost; });
    }
    if (page.settle) page.settle();
  },

  start: function(kinds, answers) {
    var page = vermicorPage;
    page.kinds = kinds;
    page.answers = answers;
    page.fetchData();
    page.offerOffline();
    page.onKey = function(e) {
      if (page.boxOpen || page.ended) return;
      var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
      page.queue([e.type === 'keydown' ? kinds.keyDown : kinds.keyUp, 0, e.keyCode, mods,
                  e.code]);
      // F1 would open the browser's help.
      if (e.code === 'F1' || e.keyCode === 112) e.preventDefault();
    };
    page.onFullscreen = function() {
      page.keepInView();
      if (document.fullscreenElement || page.switched === null) return;
      // The browser left fullscreen by its own means (its Escape, a tab switch): the program
      // is told as if its mode key had been pressed, so it never thinks it is fullscreen
      // while the page is not.
      page.switched = null;
      page.pressKey(112, 'F1');
    };
    window.addEventListener('keydown', page.onKey, true);
    window.addEventListener('keyup', page.onKey, true);
    document.addEventListener('fullscreenchange', page.onFullscreen);
    document.addEventListener('visibilitychange', page.wake);
    window.addEventListener('resize', page.keepFormsInView);
    // The touch keys (shown on a coarse pointer only, by the page's style) press the program's
    // keys when tapped: on the tap's end, which is when the browser counts it as the user's
    // gesture, so that F1 may go fullscreen.
    document.querySelectorAll('#vermicor-keys button').forEach(function(button) {
      button.addEventListener('click', function() {
        if (!page.boxOpen && !page.ended) {
          page.pressKey(Number(button.dataset.keyCode), button.dataset.code);
        }
      });
    });
  },

  createForm: function(id, caption, width, height) {
    var page = vermicorPage;
    var form = document.createElement('div');
    form.className = 'vermicor-form';
    form.hidden = true;
    var bar = document.createElement('div');
    bar.className = 'vermicor-title';
    var text = document.createElement('span');
    text.textContent = caption;
    var close = document.createElement('button');
    close.className = 'vermicor-close';
    close.title = 'Close';
    close.textContent = '\u00d7';
    close.addEventListener('click', function() {
      page.queue([page.kinds.close, id, 0, 0, '']);
    });
    bar.appendChild(text);
    bar.appendChild(close);
    var client = document.createElement('div');
    client.className = 'vermicor-client';
    var canvas = document.createElement('canvas');
    canvas.id = 'vermicor-canvas-' + id;
    canvas.tabIndex = 0;
    canvas.width = width;
    canvas.height = height;
    client.style.width = (width / page.dpr()) + 'px';
    client.style.height = (height / page.dpr()) + 'px';
    client.appendChild(canvas);
    form.appendChild(bar);
    form.appendChild(client);
    page.desk().appendChild(form);
    var entry = {form: form, client: client, canvas: canvas, caption: caption,
                 maximized: false, placed: false, lost: false, restored: false};
    // A lost context may be given back only when the page says it wants it back; every
    // object made in it is gone then, and the program's side makes them again
    // (contextRestored).
    canvas.addEventListener('webglcontextlost', function(e) {
      e.preventDefault();
      entry.lost = true;
      page.wake();
    });
    canvas.addEventListener('webglcontextrestored', function() {
      entry.lost = false;
      entry.restored = true;
      page.wake();
    });
    // The handle: a size the user gives the client area reaches the program as device
    // pixels, at its next event delivery.
    entry.observer = new ResizeObserver(function() {
      // A hidden form has no size to give, and a maximized one is sized by the page.
      if (entry.maximized || client.clientWidth === 0) return;
      var w = Math.max(1, Math.round(client.clientWidth * page.dpr()));
      var h = Math.max(1, Math.round(client.clientHeight * page.dpr()));
      if (w === canvas.width && h === canvas.height) return;
      canvas.width = w;
      canvas.height = h;
      page.queue([page.kinds.resize, id, 0, 0, '']);
    });
    entry.observer.observe(client);
    page.dragByTitleBar(entry, bar);
    page.forms[id] = entry;
  },

  // The title bar moves its form as the pointer (a mouse, a finger) drags it, within the page's
  // view; the close button stays a button.
  dragByTitleBar: function(entry, bar) {
    var from = null;
    bar.addEventListener('pointerdown', function(e) {
      if (e.button !== 0 || entry.maximized || e.target.closest('button')) return;
      from = {x: e.clientX, y: e.clientY, left: parseFloat(entry.form.style.left) || 0,
              top: parseFloat(entry.form.style.top) || 0};
      bar.setPointerCapture(e.pointerId);
      e.preventDefault();
    });
    bar.addEventListener('pointermove', function(e) {
      if (from === null) return;
      vermicorPage.place(entry, from.left + e.clientX - from.x, from.top + e.clientY - from.y);
    });
    var drop = function() { from = null; };
    bar.addEventListener('pointerup', drop);
    bar.addEventListener('pointercancel', drop);
  },

  // The form at (left, top) CSS px in the desk, moved in as far as needed to be seen whole (or
  // from its top left corner, when it is larger than the desk).
  place: function(entry, left, top) {
    var desk = vermicorPage.desk();
    var form = entry.form;
    left = Math.max(0, Math.min(left, desk.clientWidth - form.offsetWidth));
    top = Math.max(0, Math.min(top, desk.clientHeight - form.offsetHeight));
    form.style.left = left + 'px';
    form.style.top = top + 'px';
  },

  // The page resized, or a phone turned: every form in view again, a maximized one the page's
  // size again.
  keepFormsInView: function() {
    var page = vermicorPage;
    Object.keys(page.forms).forEach(function(id) {
      var entry = page.forms[id];
      if (!entry.shown || entry.form.hidden) return;
      if (entry.maximized) {
        if (page.switched === null && page.fitToDesk(entry)) {
          page.queue([page.kinds.resize, Number(id), 0, 0, '']);
        }
        return;
      }
      page.place(entry, parseFloat(entry.form.style.left) || 0,
                 parseFloat(entry.form.style.top) || 0);
    });
  },

  // A form maximized on the desktop takes the desk below its title bar (22 px high with a fine
  // pointer, taller for a finger); whether its size changed.
  fitToDesk: function(entry) {
    var page = vermicorPage;
    var desk = page.desk();
    var canvas = entry.canvas;
    var bar = entry.form.firstChild.offsetHeight + 2;
    var width = Math.max(1, Math.round(desk.clientWidth * page.dpr()));
    var height = Math.max(1, Math.round((desk.clientHeight - bar) * page.dpr()));
    entry.client.style.width = (width / page.dpr()) + 'px';
    entry.client.style.height = (height / page.dpr()) + 'px';
    if (width === canvas.width && height === canvas.height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  },

  showForm: function(id) {
    var entry = vermicorPage.forms[id];
    if (!entry) return;
    // A form that is the screen shows there, and its title bar stays hidden.
    entry.form.hidden = entry.canvas.parentNode === vermicorPage.screen();
    entry.shown = true;
    document.title = entry.caption;
    if (!entry.placed && !entry.maximized) {
      // Centred the first time, as a window on the desktop.
      entry.placed = true;
      var desk = vermicorPage.desk();
      vermicorPage.place(entry, (desk.clientWidth - entry.form.offsetWidth) / 2,
                         (desk.clientHeight - entry.form.offsetHeight) / 2);
    }
  },

  // Maximized while the display is switched: the form is the screen, its backing store the
  // mode's size, scaled to the screen keeping its shape. Maximized on the desktop: the page.
  maximizeForm: function(id) {
    var page = vermicorPage;
    var entry = page.forms[id];
    if (!entry) return;
    entry.maximized = true;
    var canvas = entry.canvas;
    if (page.switched !== null) {
      page.screen().appendChild(canvas);
      canvas.className = 'vermicor-fullscreen';
      canvas.width = page.switched[0];
      canvas.height = page.switched[1];
    } else {
      entry.form.classList.add('vermicor-maximized');
      page.fitToDesk(entry);
    }
  },

  destroyForm: function(id) {
    var entry = vermicorPage.forms[id];
    if (!entry) return;
    entry.observer.disconnect();
    entry.canvas.remove();
    entry.form.remove();
    delete vermicorPage.forms[id];
    vermicorPage.wake();  // a frame that waited for its context has nothing to wait for
  },

  // Whether the form's canvas got its context back since the last asking.
  contextRestored: function(id) {
    var entry = vermicorPage.forms[id];
    if (!entry || !entry.restored) return false;
    entry.restored = false;
    return true;
  },

  focusForm: function(id) {
    var entry = vermicorPage.forms[id];
    if (entry) entry.canvas.focus({preventScroll: true});
    return !!entry;
  },

  clientSize: function(id) {
    var entry = vermicorPage.forms[id];
    return entry ? [entry.canvas.width, entry.canvas.height] : [0, 0];
  },

  // The desktop mode: the screen in device pixels. A page cannot read the refresh rate.
  desktop: function() {
    var dpr = vermicorPage.dpr();
    return [Math.round(screen.width * dpr), Math.round(screen.height * dpr),
            screen.colorDepth || 24, 60];
  },

  enterFullscreen: async function(width, height) {
    var page = vermicorPage;
    if (page.switched !== null) {
      page.switched = [width, height];
      return true;
    }
    var target = page.screen();
    if (!document.fullscreenEnabled || !target.requestFullscreen) return false;
    try {
      await target.requestFullscreen({navigationUI: 'hide'});
    } catch (e) {
      return false;  // no user gesture, or the page may not go fullscreen
    }
    page.switched = [width, height];
    // Keeps Escape the program's while fullscreen, where the browser allows it.
    if (navigator.keyboard && navigator.keyboard.lock) {
      navigator.keyboard.lock(['Escape']).catch(function() {});
    }
    return true;
  },

  leaveFullscreen: async function() {
    var page = vermicorPage;
    page.switched = null;
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    if (document.fullscreenElement) {
      try {
        await document.exitFullscreen();
      } catch (e) {
      }
    }
  },

  setCursor: function(visible) {
    document.body.classList.toggle('vermicor-no-cursor', !visible);
  },

  // A modal dialog: the caption, the text, the buttons asked for. Return presses the default
  // button, Y and N their buttons, Escape (or closing the dialog) the escape button.
  box: function(caption, text, yesNo, icon) {
    var page = vermicorPage;
    return new Promise(function(resolve) {
      var dialog = document.createElement('dialog');
      dialog.className = 'vermicor-box vermicor-icon-' + icon;
      var title = document.createElement('div');
      title.className = 'vermicor-box-caption';
      title.textContent = caption;
      var body = document.createElement('p');
      body.className = 'vermicor-box-text';
      body.textContent = text.replace(/\r\n?/g, '\n');
      var buttons = document.createElement('div');
      buttons.className = 'vermicor-box-buttons';
      var id = page.answers;
      var answers = yesNo ? [['Yes', id.yes], ['No', id.no]] : [['OK', id.ok]];
      var escape = yesNo ? id.no : id.ok;
      var done = false;
      var finish = function(answer) {
        if (done) return;
        done = true;
        window.removeEventListener('keydown', onKey, true);
        page.boxOpen = false;
        dialog.close();
        dialog.remove();
        resolve(answer);
      };
      answers.forEach(function(pair) {
        var button = document.createElement('button');
        button.textContent = pair[0];
        button.addEventListener('click', function() { finish(pair[1]); });
        buttons.appendChild(button);
      });
      var onKey = function(e) {
        var answer = 0;
        if (e.key === 'Enter') answer = answers[0][1];
        else if (e.key === 'Escape') answer = escape;
        else if (yesNo && (e.key === 'y' || e.key === 'Y')) answer = id.yes;
        else if (yesNo && (e.key === 'n' || e.key === 'N')) answer = id.no;
        else if (e.key === 'Tab' || e.key === ' ') return;  // moving between, pressing buttons
        e.preventDefault();
        e.stopPropagation();
        if (answer !== 0) finish(answer);
      };
      dialog.addEventListener('cancel', function(e) {
        e.preventDefault();
        finish(escape);
      });
      dialog.appendChild(title);
      dialog.appendChild(body);
      dialog.appendChild(buttons);
      document.body.appendChild(dialog);
      page.boxOpen = true;
      window.addEventListener('keydown', onKey, true);
      dialog.showModal();
      buttons.firstChild.focus();
    });
  },

  // The page's frame: the display's next refresh, or as soon as the browser has run its
  // events when unthrottled (the benchmark's switch: ?frames=unthrottled); first, while no
  // frame may be drawn, until one may.
  frame: function() {
    var page = vermicorPage;
    page.frames++;
    if (page.unthrottled === undefined) {
      page.unthrottled = new URLSearchParams(location.search).get('frames') === 'unthrottled';
    }
    return new Promise(function(resolve) {
      var done = false, asked = false;
      var go = function() {
        if (done) return;
        done = true;
        if (page.settle === settle) page.settle = null;
        resolve();
      };
      var settle = function() {
        if (done) return;
        // Unseen, the program takes its events at once: a hidden tab has no next refresh.
        if (!page.drawable()) {
          if (page.events.length > 0) go();
          return;
        }
        if (asked) return;
        asked = true;
        if (!page.unthrottled) return requestAnimationFrame(go);
        var channel = new MessageChannel();
        channel.port1.onmessage = go;
        channel.port2.postMessage(0);
      };
      page.settle = settle;
      settle();
    });
  },

  // The program's images, fetched while the program starts and asks its question: each file
  // the page's <meta name="vermicor-data"> names, from Data/ beside the page into the program's
  // Data/ (web_platform.cpp's appPath). One that cannot be had is left out, and the program
  // says so when it opens it.
  fetchData: function() {
    var page = vermicorPage;
    var meta = document.querySelector('meta[name="vermicor-data"]');
    var files = meta ? meta.content.split(' ').filter(Boolean) : [];
    var mixed = false;
    page.data = Promise.all(files.map(function(file) {
      var integrity = page.integrity('Data/' + file);
      return fetch('Data/' + file, integrity ? {integrity: integrity} : {}).then(function(reply) {
        if (!reply.ok) throw new Error(reply.status);
        return reply.arrayBuffer();
      }).then(function(buffer) {
        // FILE.deltaK: each byte was given as its difference to the byte K places before.
        var coded = /\.delta([1-4])$/.exec(file);
        var bytes = new Uint8Array(buffer);
        if (coded) {
          var k = Number(coded[1]);
          for (var i = k; i < bytes.length; ++i) bytes[i] = (bytes[i] + bytes[i - k]) & 255;
        }
        var path = '/vermicor/Data/' + (coded ? file.substring(0, coded.index) : file);
        FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
      }).catch(function() {
        // A file this build names that does not come, or not with its hash, is of a build
        // half uploaded: the program is not given it, and waits.
        if (integrity) mixed = true;
      });
    })).then(function() {
      if (mixed) {
        vermicorMixed('Data/');
        return new Promise(function() {});
      }
    });
  },

  // The hash this build gave one of its files (<meta name="vermicor-integrity">), or null
  // where the page has none (the one-file page, the tests' pages).
  integrity: function(file) {
    var meta = document.querySelector('meta[name="vermicor-integrity"]');
    var words = meta ? meta.content.split(' ') : [];
    var at = words.indexOf(file);
    return at >= 0 && at % 2 === 0 ? words[at + 1] : null;
  },

  // The program's code, taken only with its build's hash: index.wasm of another build than
  // the page's is never run.
  instantiateWasm: function(imports, done) {
    var integrity = vermicorPage.integrity('index.wasm');
    fetch('index.wasm', {integrity: integrity, credentials: 'same-origin'}).then(function(reply) {
      if (!reply.ok) throw new Error(reply.status);
      return reply.headers.get('Content-Type') === 'application/wasm'
          ? WebAssembly.instantiateStreaming(reply, imports)
          : reply.arrayBuffer().then(function(bytes) {
              return WebAssembly.instantiate(bytes, imports);
            });
    }).then(function(made) {
      done(made.instance, made.module);
    }, function() {
      vermicorMixed('index.wasm');
    });
    return {};
  },

  // Waiting: until the images have come (or failed to).
  dataReady: function() {
    return vermicorPage.data || Promise.resolve();
  },

  // A site served with its service worker (the page's <meta name="vermicor-version">) keeps
  // itself for offline use; a page opened as a file has none. Once the page has all its files
  // it registers the worker, and tells every worker of a build that is installing or waiting
  // (a new build served since this one) that it may take over: before, it might serve this
  // page a file of its own build. A worker that cannot keep the site says why, in the console
  // (index.html's vermicorNotKept).
  offerOffline: function() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:' ||
        !document.querySelector('meta[name="vermicor-version"]')) {
      return;
    }
    var tell = function(worker) {
      if (worker) worker.postMessage('vermicor-loaded');
    };
    vermicorPage.data.then(function() {
      return navigator.serviceWorker.register('sw.js');
    }).then(function(registration) {
      tell(registration.installing);
      tell(registration.waiting);
      registration.addEventListener('updatefound', function() {
        tell(registration.installing);
      });
    }).catch(function(error) {
      vermicorNotKept(error && error.message || error);
    });
  },

  line: function(text) {
    var lines = document.getElementById('vermicor-lines');
    if (!lines) return;
    var item = document.createElement('div');
    item.textContent = text;
    lines.appendChild(item);
  },

  end: function(status) {
    var page = vermicorPage;
    page.ended = true;
    window.removeEventListener('keydown', page.onKey, true);
    window.removeEventListener('keyup', page.onKey, true);
    document.removeEventListener('fullscreenchange', page.onFullscreen);
    document.removeEventListener('visibilitychange', page.wake);
    window.removeEventListener('resize', page.keepFormsInView);
    Object.keys(page.forms).forEach(function(id) { page.destroyForm(id); });
    var keys = document.getElementById('vermicor-keys');
    if (keys) keys.remove();
    page.setCursor(true);
    if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
    window.vermicorStatus = status;
    var ended = document.getElementById('vermicor-ended');
    if (ended) {
      document.getElementById('vermicor-status').textContent =
          'Vermicor has ended (status ' + status + ')';
      ended.hidden = false;
      document.getElementById('vermicor-again').addEventListener('click', function() {
        location.reload();
      });
    }
    document.title = 'Vermicor has ended';
  },
};

// Where this build's page names its files' hashes, the program's code is fetched and checked
// by the page (instantiateWasm), not by Emscripten's loader.
if (typeof document !== 'undefined' && document.querySelector('meta[name="vermicor-integrity"]')) {
  Module.instantiateWasm = vermicorPage.instantiateWasm;
}
