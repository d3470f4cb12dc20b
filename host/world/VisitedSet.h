#pragma once
// The set of places a walk has been (parent records, base classes): a few entries inline,
// a hash set beyond them, made only then, so that the common short walk allocates nothing and
// its end frees nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <unordered_set>

namespace gchost {

template <typename T, size_t Inline = 8>
class VisitedSet {
public:
    /// True when the value is new (and now recorded); false when the walk was here before.
    bool Insert(const T& value) {
        if (std::find(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(count_), value) != inline_.begin() + static_cast<std::ptrdiff_t>(count_))
            return false;
        if (count_ < Inline) {
            inline_[count_++] = value;
            return true;
        }
        if (!overflow_) overflow_ = std::make_unique<std::unordered_set<T>>();
        return overflow_->insert(value).second;
    }

private:
    std::array<T, Inline> inline_{};
    size_t count_ = 0;
    std::unique_ptr<std::unordered_set<T>> overflow_;
};

}  // namespace gchost
