// The page's service worker: keeps a copy of the page, the program and the
// default pack (the files files.json lists), so that after one visit the
// page plays with the network gone. Each request goes to the network first
// and its answer refreshes the copy; without a network the copy answers.
"use strict";

var store = "brovanel";

self.addEventListener("install", function(event) {
  event.waitUntil(caches.open(store).then(function(cache) {
    return fetch("files.json", {cache: "no-store"}).then(function(response) {
      return response.json();
    }).then(function(list) {
      return cache.addAll(["./"].concat(Object.keys(list.files)));
    });
  }).then(function() {
    return self.skipWaiting();
  }));
});

self.addEventListener("activate", function(event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", function(event) {
  var request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).then(function(response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(store).then(function(cache) { cache.put(request, copy); });
    }
    return response;
  }, function() {
    // The address's options do not change the files.
    return caches.match(request, {ignoreSearch: true}).then(function(kept) {
      return kept || Response.error();
    });
  }));
});
