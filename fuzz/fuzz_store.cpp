// Arbitrary bytes as the preference file, alone or with a journal or log beside it:
// opening never crashes; whatever it gives is a working store, and a file or a
// companion it could not use is kept aside byte for byte.
#include <unistd.h>

#include <algorithm>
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
    // "TCSIDE", a side (j: -journal, w: -wal, s: -shm), the file's length (4 bytes, big
    // endian), the file, then the companion beside it. Anything else is the file alone.
    std::string bytes(reinterpret_cast<const char*>(data), size), side, sideName;
    if (bytes.size() >= 11 && bytes.compare(0, 6, "TCSIDE") == 0) {
        sideName = bytes[6] == 'w' ? "-wal" : bytes[6] == 's' ? "-shm" : "-journal";
        size_t n = size_t(uint8_t(bytes[7])) << 24 | size_t(uint8_t(bytes[8])) << 16 | size_t(uint8_t(bytes[9])) << 8 |
                   uint8_t(bytes[10]);
        std::string rest = bytes.substr(11);
        n = std::min(n, rest.size());
        bytes = rest.substr(0, n);
        side = rest.substr(n);
        std::ofstream(dir + "/prefs.sqlite" + sideName, std::ios::binary) << side;
    }
    std::ofstream(dir + "/prefs.sqlite", std::ios::binary) << bytes;

    {
        auto store = tc::SqlitePrefStore::open(dir);
        for (const char* key : {"XP", "unlockLevel", "MusicValue", "Name"}) (void)store->read(key);
        (void)store->all();
        if (!store->write({"XP", 500})) std::abort();  // a disk with room takes the write
        auto back = store->read("XP");
        if (!back || std::get<int>(back->value) != 500) std::abort();
    }
    // A file that was set aside holds exactly the bytes it had; so does a companion.
    // (With a journal of its own beside it, the file is played back first, and a copy
    // made for rows that cannot be read is of the file as played back.)
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (name.find(".stray-") != std::string::npos) {
            if (ss.str() != side) std::abort();
        } else if (name.find(".damaged-") != std::string::npos) {
            bool journal = name.find("-journal") != std::string::npos;
            if (journal && sideName == "-journal" && ss.str() != side) std::abort();
            if (!journal && sideName != "-journal" && ss.str() != bytes) std::abort();
        }
    }
    tc::Log::clear();
    return 0;
}
