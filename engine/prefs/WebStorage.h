#pragma once
// The page's saves: the data folder is kept in the browser's persistent storage
// (IndexedDB, through the file system of the web build), holding the same SQLite
// store as the desktop. The file system itself lives in memory; a write reaches the
// browser's storage when it is flushed, so the store is wrapped to flush after each
// write and to report the write durable only once the browser has committed it.
#include <memory>
#include <string>

#include "engine/prefs/Prefs.h"

namespace tc {

// Mounts dir on the browser's storage and reads in what it holds; returns when that
// is done. False (logged) when the browser keeps no storage for the page: the folder
// then lives in memory for this visit.
bool mountPersistentFolder(const std::string& dir);

// Writes the changed files of the mounted folder to the browser's storage; returns
// when they are committed there. False (logged) when the browser refused them.
bool flushPersistentFolder();

// A store whose successful write is flushed to the browser's storage before it
// returns; a write that cannot be flushed reports false.
std::unique_ptr<PrefStore> flushedStore(std::unique_ptr<PrefStore> inner);

}  // namespace tc
