// The site's service worker: it keeps the whole site for offline use, one build at a time.
// make_site.py fills in the build's version and its files, each with the hash of its bytes.
//
// On the first visit it takes every file into the cache of its version, each checked against
// its hash (a file of another build fails the check, and with it the whole install: the cache
// before it stays). Afterwards the site comes from that cache, with or without a network. A new
// build served is found on the next visit (the browser compares sw.js with its own copy): it is
// taken whole into a cache of its own, and it replaces the old one (whose cache is removed) only
// once the page that runs meanwhile, the old build, says it has all its files (page.js's
// offerOffline); the visit after that runs the new one. So nothing of one build is ever served
// to a page of another.
//
// Each site (each scope: a path of the origin) has caches of its own, named by its scope: two
// sites of one origin, at /games/vermicor/ and /games/vermicor-beta/ say, never remove each
// other's. A worker that cannot install says why in its pages' consoles.
var VERSION = '@VERSION@';
var FILES = '@FILES@';  // [path, integrity]; './' is the page
var PREFIX = 'vermicor ' + self.registration.scope + ' ';
var CACHE = PREFIX + VERSION;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return Promise.all(FILES.map(function(file) {
      // Past the browser's HTTP cache, which may still hold the build before.
      var request = new Request(file[0], {integrity: file[1], cache: 'no-cache'});
      return fetch(request).catch(function(error) {
        // A file whose bytes are not the ones this build names is refused as a network error.
        throw new Error(file[0] + ' is not of this build, or cannot be had (' + error.message +
                        ')');
      }).then(function(reply) {
        if (!reply.ok) throw new Error(file[0] + ': ' + reply.status);
        return cache.put(file[0], reply);
      });
    }));
  }).catch(function(error) {
    return caches.delete(CACHE).then(function() {
      return self.clients.matchAll({includeUncontrolled: true, type: 'window'});
    }).then(function(pages) {
      pages.forEach(function(page) {
        page.postMessage({vermicorNotKept: String(error && error.message || error)});
      });
      throw error;
    });
  }));
});

// A page has all its files: this worker may take over as soon as it has cached its own.
self.addEventListener('message', function(event) {
  if (event.data === 'vermicor-loaded') event.waitUntil(self.skipWaiting());
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf(PREFIX) === 0 && name !== CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() {
    return self.clients.claim();
  }));
});

// The page (the scope itself or its index.html, whatever the query) and each file of the build
// from the cache; anything else from the network, as without a worker.
self.addEventListener('fetch', function(event) {
  var request = event.request;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin ||
      url.pathname.indexOf(scope.pathname) !== 0) {
    return;
  }
  var path = url.pathname.substring(scope.pathname.length);
  var key = path === '' || path === 'index.html' ? './' : path;
  if (!FILES.some(function(file) { return file[0] === key; })) return;
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return cache.match(key);
  }).then(function(kept) {
    return kept || fetch(request);
  }));
});
