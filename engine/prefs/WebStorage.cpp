/*
 * Keeps a folder of the in-memory file system in step with IndexedDB and wraps a preference store
 * so that its writes get there. The two JavaScript functions suspend the C++ caller until the
 * browser answers, so the code around them reads as synchronous. Mount first, then open the store
 * on that folder and pass it to flushedStore; without a successful mount, writes through the
 * wrapper still reach the inner store but report false.
 */
#include "engine/prefs/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/core/Log.h"

// Both resolve to "" on success, the browser's reason otherwise.
EM_ASYNC_JS(char*, tc_web_mount_storage, (const char* dirName), {
    const dir = UTF8ToString(dirName);
    const fail = why => allocateUTF8(String(why));
    try {
        FS.mkdirTree(dir);
        FS.mount(IDBFS, {}, dir);
        Module.tcPersistentFolder = dir;
    } catch (e) {
        return fail(e);
    }
    const error = await new Promise(resolve => FS.syncfs(true, err => resolve(err)));
    return error ? fail(error.message || error) : fail("");
});

EM_ASYNC_JS(char*, tc_web_flush_storage, (), {
    const fail = why => allocateUTF8(String(why));
    if (!Module.tcPersistentFolder) return fail("no folder is kept in the browser's storage");
    const error = await new Promise(resolve => FS.syncfs(false, err => resolve(err)));
    return error ? fail(error.message || error) : fail("");
});

namespace tc {
namespace {

std::string take(char* text) {
    std::string s = text ? text : "browser gave no answer";
    // The text was allocated on the heap by allocateUTF8, so it is freed here once copied; a null
    // pointer becomes a non-empty message and thus counts as failure.
    free(text);
    return s;
}

// Set only after the initial read-in succeeds, so a folder that was not fully loaded is never
// pushed over what the browser holds.
bool mounted = false;

class FlushedStore : public PrefStore {
public:
    explicit FlushedStore(std::unique_ptr<PrefStore> inner) : inner_(std::move(inner)) {}
    std::optional<PrefEntry> read(const std::string& key) override { return inner_->read(key); }
    // A failed inner write skips the flush.
    bool write(const PrefEntry& entry) override { return inner_->write(entry) && flushPersistentFolder(); }
    std::vector<PrefEntry> all() override { return inner_->all(); }
    bool addEvent(const StoredEvent& event) override { return inner_->addEvent(event) && flushPersistentFolder(); }
    std::vector<StoredEvent> events() override { return inner_->events(); }

private:
    std::unique_ptr<PrefStore> inner_;
};

}  // namespace

bool mountPersistentFolder(const std::string& dir) {
    const std::string error = take(tc_web_mount_storage(dir.c_str()));
    if (!error.empty()) {
        Log::write("the browser keeps no storage for " + dir + " (" + error + "); saves last for this visit only");
        return false;
    }
    mounted = true;
    return true;
}

bool flushPersistentFolder() {
    if (!mounted) return false;
    const std::string error = take(tc_web_flush_storage());
    if (!error.empty()) {
        Log::write("the browser did not keep the saves (" + error + ")");
        return false;
    }
    return true;
}

std::unique_ptr<PrefStore> flushedStore(std::unique_ptr<PrefStore> inner) {
    // Opening may have made the file or set a damaged one aside: both are kept now.
    flushPersistentFolder();
    return std::make_unique<FlushedStore>(std::move(inner));
}

}  // namespace tc
