/*
 * Turns a kind and a name into a shared object by running that kind's loader on the first request
 * and answering later ones from a map keyed "kind/name". A failed load is not kept, so the next
 * request runs the loader again.
 */
#include "engine/core/assets.h"

namespace nw {

void AssetStore::registerKind(std::string kind, Loader loader, bool perScene) {
    kinds_[std::move(kind)] = Kind{std::move(loader), perScene};
}

bool AssetStore::hasKind(std::string_view kind) const { return kinds_.find(kind) != kinds_.end(); }

std::shared_ptr<Asset> AssetStore::get(std::string_view kind, std::string_view name,
                                       std::string& err) {
    std::string key = std::string(kind) + "/" + std::string(name);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto k = kinds_.find(kind);
    if (k == kinds_.end()) {
        err = "unknown asset kind \"" + std::string(kind) + "\"";
        return nullptr;
    }
    std::shared_ptr<Asset> a = k->second.loader(std::string(name), err);
    if (!a) {
        if (err.empty()) err = "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
        return nullptr;
    }
    // Stamped before the asset is cached, because clearPerScene() finds an entry's kind through
    // assetKind(), not by splitting the key.
    a->name_ = std::string(name);
    a->kind_ = std::string(kind);
    cache_.emplace(std::move(key), a);
    return a;
}

void AssetStore::clearPerScene() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        auto k = kinds_.find(it->second->assetKind());
        if (k != kinds_.end() && k->second.perScene)
            it = cache_.erase(it);
        else
            ++it;
    }
}

}  // namespace nw
