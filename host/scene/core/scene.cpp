/*
 * Holds the process-wide scene and a few whole-scene helpers; construction registers the built-in
 * types before newScene builds the default nodes that use them.
 */
#include "scene/core/scene.h"

namespace host::scene {

Object::~Object() = default;

Scene& scene() {
    // Built on first call and shared by every caller.
    static Scene s;
    return s;
}

Scene::Scene() {
    registerBuiltins();
    newScene();
}

Scene::~Scene() {
    // Plug-in node objects belong to modules that may already be unloaded at exit.
    for (auto& n : nodes_) (void)n->user.release();
}

NodePtr Scene::ptr(Node* n) const {
    if (!n) return nullptr;
    // The world node comes from world_; every other node comes through shared_from_this, cast from
    // Object.
    if (n == world_.get()) return world_;
    auto s = std::static_pointer_cast<Node>(n->shared_from_this());
    return s;
}

std::vector<Node*> Scene::nodes() const {
    std::vector<Node*> out;
    out.reserve(nodes_.size());
    for (const auto& n : nodes_) out.push_back(n.get());
    return out;
}

std::vector<Node*> Scene::dagDepthFirst(Node* root) const {
    std::vector<Node*> out;
    std::function<void(Node*)> walk = [&](Node* n) {
        // Children of the world have a null parent, so the world compares as null.
        Node* self = n->isWorld() ? nullptr : n;
        for (Node* c : n->children) {
            if (c->parent != self) continue;  // an instance: listed below its first parent
            out.push_back(c);
            walk(c);
        }
    };
    walk(root ? root : world_.get());
    return out;
}

void Scene::setCurrentTime(double seconds) {
    time_ = seconds;
    // Changing time bumps the generation, so computed plugs re-evaluate.
    touch();
}

}  // namespace host::scene
