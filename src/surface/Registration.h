#pragma once
// The registration record and the module entry.

#include <cstdint>

#include "gamecore/abi.h"

namespace gamecore {

/// The registration record's words: tag address, module entry, module record, then the
/// exposed-type list ended by a null word.
const void* const* RegistrationRecord();

/// The module entry: turns the arguments into texts and runs GameCore.Entry.Initialize;
/// an error is traced and gives -1.
int32_t ModuleEntry(int32_t argc, const char* const* argv) noexcept;

}  // namespace gamecore

extern "C" __attribute__((visibility("default"))) void __VornicInitializeAndRegisterDll(void** hostRecord) noexcept;
