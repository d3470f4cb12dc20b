/*
 * Counts throws and renders exceptions as a type name plus message for traces.
 */
#include "core/Errors.h"

#include "core/Runtime.h"

namespace gamecore {

void CountThrow() noexcept { Count(Counter::Exceptions_ExceptionsThrown); }

std::string Exception::ToString() const { return std::string(TypeName()) + ": " + what(); }

std::string DescribeError(const std::exception& error) {
    // Module errors supply their own kind through the virtual TypeName; others, such as
    // std::bad_alloc, get the base name.
    if (auto* own = dynamic_cast<const Exception*>(&error)) return own->ToString();
    return std::string("System.Exception: ") + error.what();
}

}  // namespace gamecore
