#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tc {

// A named piece of content shared by components: material, texture, mesh, sound clip.
// Each kind declares `static constexpr const char* kKind`.
class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
    virtual const char* kind() const = 0;
};

// The process-wide asset library, by kind and name. A kind may install a maker that
// produces assets on first request ("box", "cylinder" meshes, synthesized clips).
class Assets {
public:
    using Maker = std::function<std::shared_ptr<Asset>(const std::string& name)>;

    template <class A>
    static std::shared_ptr<A> find(const std::string& name) {
        return std::dynamic_pointer_cast<A>(findAny(A::kKind, name));
    }
    template <class A>
    static void add(std::shared_ptr<A> a) {
        addAny(A::kKind, a);
    }
    static std::shared_ptr<Asset> findAny(const std::string& kind, const std::string& name);
    static void addAny(const std::string& kind, std::shared_ptr<Asset> a);
    static void setMaker(const std::string& kind, Maker maker);
    // A further maker for the kind, asked after the one set by setMaker (and after
    // makers added earlier) when they yield nothing; setMaker does not remove it.
    // Lets several layers make assets of one kind (textures of the engine and the game).
    static void addMaker(const std::string& kind, Maker maker);
    // A kind whose assets can be made several at once (meshes read on worker threads)
    // sets a batch maker: it gets names not made yet and returns what it made for each
    // (nullptr where it could not; find() then tries the usual makers, so messages come
    // from there). setMaker removes the kind's batch maker, as it may no longer agree.
    using BatchMaker = std::function<std::vector<std::shared_ptr<Asset>>(const std::vector<std::string>& names)>;
    static void setBatchMaker(const std::string& kind, BatchMaker maker);
    // Makes those of the names not made yet through the kind's batch maker, if it has one.
    static void prefetch(const std::string& kind, const std::vector<std::string>& names);
    static std::vector<std::string> names(const std::string& kind);
    static void clearKind(const std::string& kind);
};

}  // namespace tc
