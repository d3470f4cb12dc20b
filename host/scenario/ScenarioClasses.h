#pragma once
// The classes a scenario names, checked against the module once it has started and before
// the first frame, so that a misspelt class is refused as a load error (naming the file, the
// field and the nearest class) rather than found in the middle of a run:
// - a record's flow, scoring, routing or spectate method or script action: a class the module
//   registered with its activator. The host sees those registrations only through the binary
//   interface: the module has the engine hash each class's full name as it registers it, so a
//   name the module never had hashed before the first frame is no class it can make;
// - a script's message (post, synchronize): a type of the exposed-type list that derives from
//   GameCore.Message and has the constructor the action's values need.

#include <memory>
#include <string>
#include <vector>

#include "runtime/HostApp.h"
#include "scenario/ScenarioReferences.h"
#include "scenario/ScenarioScript.h"

namespace gchost {

/// Starts noting the texts the module has the engine hash (until the check has run).
void NoteRegisteredClasses();

/// The driver whose Begin checks the scenario's class names; errors start with `origin`.
std::unique_ptr<FrameDriver> MakeClassCheck(std::string origin, std::vector<NamedClass> classes, std::vector<ScriptAction> script);

}  // namespace gchost
