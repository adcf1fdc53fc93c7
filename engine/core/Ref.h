#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tc {

// Thrown when an empty reference is used. The engine catches it around every
// callback, routine step and control handler, logs one line and goes on.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& field)
        : std::runtime_error("missing reference: " + field), field_(field) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

// Every scene object and component carries one of these; references hold a weak
// pointer to it and turn empty when the target is destroyed.
using AliveToken = std::shared_ptr<const char>;
using AliveWeak = std::weak_ptr<const char>;
inline AliveToken makeAliveToken() { return std::make_shared<const char>(0); }

// A reference to a scene object, a transform or a component that becomes empty when
// its target is destroyed. operator-> on an empty reference throws MissingReference
// naming the field it was loaded into.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), alive_(other.alive_), name_(other.name_) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        alive_ = target ? AliveWeak(target->aliveToken()) : AliveWeak();
    }
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // The target, or nullptr when empty or destroyed.
    T* get() const { return (ptr_ && !alive_.expired()) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }

    T* operator->() const { return &require(); }
    T& operator*() const { return require(); }
    T& require() const {
        T* p = get();
        if (!p) throw MissingReference(name_.empty() ? std::string("reference") : name_);
        return *p;
    }

    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    // The field name reported when the empty reference is used.
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& name() const { return name_; }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    AliveWeak alive_;
    std::string name_;
};

}  // namespace tc
