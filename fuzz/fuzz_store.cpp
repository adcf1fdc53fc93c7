// Arbitrary bytes as the preference file: opening never crashes; whatever it gives
// is a working store, and a file it could not use is kept aside byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/SqlitePrefStore.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        std::string t = (fs::temp_directory_path() / "tc-fuzz-store-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t;
    }();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(dir + "/prefs.sqlite", std::ios::binary) << bytes;

    {
        auto store = tc::SqlitePrefStore::open(dir);
        for (const char* key : {"XP", "unlockLevel", "MusicValue", "Name"}) (void)store->read(key);
        (void)store->all();
        if (!store->write({"XP", 500})) std::abort();  // a disk with room takes the write
        auto back = store->read("XP");
        if (!back || std::get<int>(back->value) != 500) std::abort();
    }
    // A file that was set aside holds exactly the bytes it had.
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.find(".damaged-") == std::string::npos || name.find("-journal") != std::string::npos) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str() != bytes) std::abort();
    }
    tc::Log::clear();
    return 0;
}
