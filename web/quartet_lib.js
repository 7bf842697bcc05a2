// C functions the game calls into the page; the page (shell.html) implements them.
mergeInto(LibraryManager.library, {
  // After each committed write to the store: copy it to IndexedDB.
  quartet_store_committed: function() {
    if (Module.quartetStoreCommitted) Module.quartetStoreCommitted();
  },
  // SDL's audio backend calls these JS helpers; naming them here keeps them in the build.
  quartet_first_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  quartet_first_frame: function(ms) {
    if (Module.quartetFirstFrame) Module.quartetFirstFrame(ms);
  },
});
