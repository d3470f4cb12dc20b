#pragma once
// Engine objects the host hands to the module, by address. The store knows every live
// object and its kind, so a released, foreign or mistyped pointer is refused instead of
// dereferenced, and tests can count live objects and releases per kind.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gchost {

struct HostObject {
    virtual ~HostObject() = default;
    [[nodiscard]] virtual const char* Kind() const = 0;
};

/// Declares a host object kind.
#define GCHOST_OBJECT_KIND(name) \
    static constexpr const char kKind[] = name; \
    [[nodiscard]] const char* Kind() const override { return kKind; }

class Objects {
public:
    template <typename T, typename... A>
    T* Make(A&&... args) {
        auto object = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = object.get();
        live_.emplace(raw, std::move(object));
        ++made_[T::kKind];
        return raw;
    }

    /// The live object of kind T at the address, or null.
    template <typename T>
    T* Get(void* pointer) const {
        auto it = live_.find(pointer);
        if (it == live_.end()) return nullptr;
        return dynamic_cast<T*>(it->second.get());
    }

    /// Destroys a live object of kind T. A null pointer is ignored; anything else that is
    /// not a live T is counted as a bad release and left alone.
    template <typename T>
    bool Release(void* pointer) {
        if (pointer == nullptr) return false;
        if (Get<T>(pointer) == nullptr) {
            ++badReleases_;
            return false;
        }
        ++released_[T::kKind];
        live_.erase(pointer);
        return true;
    }

    /// Keeps an object for the whole run (engine singletons, constants): never released.
    template <typename T, typename... A>
    T* MakePermanent(A&&... args) {
        T* object = Make<T>(std::forward<A>(args)...);
        permanent_.emplace(object, 1);
        return object;
    }

    [[nodiscard]] size_t Live(std::string_view kind) const;
    /// Visits every live object.
    template <typename F>
    void ForEach(F&& visit) const {
        for (const auto& [pointer, object] : live_) visit(*object);
    }
    [[nodiscard]] size_t Made(std::string_view kind) const { return Lookup(made_, kind); }
    [[nodiscard]] size_t Released(std::string_view kind) const { return Lookup(released_, kind); }
    [[nodiscard]] size_t BadReleases() const { return badReleases_; }
    [[nodiscard]] bool IsPermanent(void* pointer) const { return permanent_.count(pointer) != 0; }
    void Clear();

private:
    static size_t Lookup(const std::map<std::string, size_t, std::less<>>& map, std::string_view kind) {
        auto it = map.find(kind);
        return it == map.end() ? 0 : it->second;
    }
    std::unordered_map<void*, std::unique_ptr<HostObject>> live_;
    std::map<std::string, size_t, std::less<>> made_;
    std::map<std::string, size_t, std::less<>> released_;
    std::unordered_map<void*, int> permanent_;
    size_t badReleases_ = 0;
};

}  // namespace gchost
