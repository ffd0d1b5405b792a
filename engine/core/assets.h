#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nw {

// Something a scene refers to as "asset:kind/name": a clip, a material, a texture, a mesh,
// an animation controller. Assets are shared: every user of "material/rust" holds the same
// object, so a colour change shows on all of them.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& assetName() const { return name_; }
    const std::string& assetKind() const { return kind_; }

private:
    friend class AssetStore;
    std::string name_, kind_;
};

// Loads assets by kind and name through loaders the facilities register, and caches them.
// Kinds registered as per-scene (materials, whose colours the game changes) are made afresh
// for each scene; the rest live for the run.
class AssetStore {
public:
    // A loader builds the asset or returns null and says why in err.
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& name, std::string& err)>;

    void registerKind(std::string kind, Loader loader, bool perScene = false);
    bool hasKind(std::string_view kind) const;
    // Null with err set when the kind is unknown or the loader fails.
    std::shared_ptr<Asset> get(std::string_view kind, std::string_view name, std::string& err);
    template <class T>
    std::shared_ptr<T> get(std::string_view name) {
        std::string err;
        return std::dynamic_pointer_cast<T>(get(T::kKind, name, err));
    }
    // Drops the per-scene assets (scene unload).
    void clearPerScene();
    void clear() { cache_.clear(); }

private:
    struct Kind {
        Loader loader;
        bool perScene;
    };
    std::map<std::string, Kind, std::less<>> kinds_;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;  // "kind/name"
};

}  // namespace nw
