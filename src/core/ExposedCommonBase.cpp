/*
 * Compares facades by run-time class, then by engine pointer.
 */
#include "core/ExposedCommonBase.h"

#include <typeinfo>

namespace Vornic {

bool ExposedCommonBase::Equals(const gamecore::Object* other) const {
    // Null is tested first because typeid needs a real object to read.
    if (other == nullptr || typeid(*other) != typeid(*this)) return false;
    return Same(this, static_cast<const ExposedCommonBase*>(other));
}

}  // namespace Vornic
