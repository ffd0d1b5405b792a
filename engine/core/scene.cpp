/*
 * Keeps a scene's objects from creation to freeing and drives their components' hooks. Creation,
 * destruction and hook registration only change lists of raw pointers while hooks run; the memory
 * of destroyed objects is freed later, in endFrame. That is what lets a hook create, destroy or
 * switch off objects while the scene is in the middle of a loop. begin must come before the update
 * runs have any effect on components waiting for their creation hooks, and endFrame must run
 * outside the update loops, because it compacts the lists they index.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace nw {

namespace {
// Depth first, the parent before its children, with the root itself included. Destroyed objects
// are not filtered out here; endFrame does that itself.
void collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* ch : root.transform().children()) collectSubtree(ch->gameObject(), out);
}
}  // namespace

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
    unload();
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    // Held by unique_ptr, so the returned reference stays valid when objects_ grows and moves its
    // elements.
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& obj = *objects_.back();
    hierarchyChanged();
    obj.activeInHierarchy_ = true;
    if (parent) {
        obj.transform_.parent_ = parent;
        parent->children_.push_back(&obj.transform_);
        obj.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    }
    return obj;
}

void Scene::destroy(GameObject& obj) {
    // An object already marked is freed at the end of the endFrame round that marked it, so
    // queueing it again from a destroy hook would leave a dangling pointer for the next round.
    if (obj.destroyed_) return;
    pendingDestroy_.push_back(&obj);
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    // Like the look-up players of the game expect: an active object first.
    GameObject* inactive = nullptr;
    for (const auto& o : objects_) {
        if (o->destroyed_ || o->tag_ != tag) continue;
        if (o->activeInHierarchy()) return o.get();
        if (!inactive) inactive = o.get();
    }
    return inactive;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

GameObject* Scene::findById(std::string_view id) const {
    if (id.empty()) return nullptr;  // objects made at run time have no id
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->id_ == id) return o.get();
    return nullptr;
}

GameObject* Scene::findByName(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

void Scene::registerHooks(Component& c, std::uint32_t hooks) {
    if (hooks & kHookUpdate) updateList_.push_back(&c);
    if (hooks & kHookFixedUpdate) fixedList_.push_back(&c);
}

// Slots are set to null, not erased, because this can be called from a hook while runUpdate or
// runFixedUpdate is walking the list by index.
void Scene::unregisterHooks(Component& c) {
    for (auto* list : {&updateList_, &fixedList_})
        for (Component*& x : *list)
            if (x == &c) {
                x = nullptr;
                listsDirty_ = true;
            }
}

// Every component of these objects comes alive before any creation hook runs, so that a
// creation hook finds the bodies, sources and widgets of other objects ready.
static void bringAlive(const std::vector<GameObject*>& objs) {
    for (GameObject* o : objs)
        if (o->activeInHierarchy())
            for (auto& c : o->components()) c->updateLiveFromScene();
    // Activity is tested again here, since a creation hook that ran earlier in this loop may have
    // switched a later object off.
    for (GameObject* o : objs) {
        if (!o->activeInHierarchy()) continue;
        // Index loop: a creation hook may add components to its own object.
        for (std::size_t i = 0; i < o->components().size(); ++i) o->components()[i]->createOnce();
    }
}

void Scene::runCreation(GameObject& root) {
    std::vector<GameObject*> objs;
    collectSubtree(root, objs);
    bringAlive(objs);
}

void Scene::begin() {
    if (running_) return;
    running_ = true;
    // A copy of the pointers, because a creation hook may create objects and so reallocate
    // objects_ during the walk.
    std::vector<GameObject*> all;
    for (const auto& o : objects_) all.push_back(o.get());
    bringAlive(all);
}

void Scene::objectActivated(GameObject& obj) {
    if (!running_) return;
    runCreation(obj);
}

void Scene::objectDeactivated(GameObject& obj) {
    std::vector<GameObject*> objs;
    collectSubtree(obj, objs);
    for (GameObject* o : objs) {
        if (o->activeInHierarchy()) continue;
        for (auto& c : o->components_) c->updateLive();
        engine_->sequencer().stopOwnedBy(o);
    }
}

void Scene::runUpdate() {
    // The count is taken once: with 3 entries, a component registered by the first one becomes
    // entry 3 and waits for the next run. Indexing survives the reallocation that such a push can
    // cause.
    const std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->live_ && c->created_) c->update();
    }
}

void Scene::runFixedUpdate() {
    const std::size_t n = fixedList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = fixedList_[i];
        if (c && c->live_ && c->created_) c->fixedUpdate();
    }
}

void Scene::endFrame() {
    // Destroy hooks may queue more objects, so rounds repeat until none are left.
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*> roots;
        roots.swap(pendingDestroy_);
        std::vector<GameObject*> all;
        for (GameObject* r : roots)
            if (!r->destroyed_) collectSubtree(*r, all);
        // An object asked for twice, or with its parent, goes once: its hooks run once.
        std::vector<GameObject*> doomed;
        // With parent P and child C both queued, all holds P, C, C and doomed ends up as P, C.
        for (GameObject* o : all) {
            if (o->destroyed_) continue;
            o->destroyed_ = true;
            doomed.push_back(o);
        }
        if (!doomed.empty()) hierarchyChanged();
        for (GameObject* o : doomed) {
            o->activeInHierarchy_ = false;
            for (auto& c : o->components_) c->updateLive();
            engine_->sequencer().stopOwnedBy(o);
        }
        // Runs after the whole batch is switched off and before anything in it is freed, so a
        // destroy hook can still reach the others.
        for (GameObject* o : doomed)
            for (auto& c : o->components_) {
                c->onDestroy();
                unregisterHooks(*c);
            }
        for (GameObject* o : doomed) {
            // Only a surviving parent needs its child list mended, and this must precede the
            // erase, which frees the transforms.
            Transform* p = o->transform_.parent_;
            if (p && !p->gameObject().destroyed_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
            }
        }
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(),
                           [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; }),
            objects_.end());
    }
    if (listsDirty_) {
        for (auto* list : {&updateList_, &fixedList_})
            list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
        listsDirty_ = false;
    }
}

void Scene::unload() {
    if (objects_.empty()) return;
    hierarchyChanged();
    const bool wasRunning = running_;
    // Cleared first, so that an object activated by a hook during the unload gets no creation run.
    running_ = false;
    if (wasRunning)
        for (const auto& o : objects_)
            for (auto& c : o->components_) c->updateLive();
    for (const auto& o : objects_)
        for (auto& c : o->components_) c->onDestroy();
    engine_->sequencer().clear();
    // These lists point into the objects, so they are emptied before the objects go.
    updateList_.clear();
    fixedList_.clear();
    pendingDestroy_.clear();
    objects_.clear();
}

}  // namespace nw
