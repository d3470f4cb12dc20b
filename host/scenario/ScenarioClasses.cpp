/*
 * Compares the class names a scenario gives with what the module registered, and ends the start
 * with a ScenarioError at the first one that does not fit. Recording has to be switched on before
 * the module registers its classes, because names hashed earlier are not in the set the check
 * reads. The check's Begin then takes that set out of TheWorld(), switches recording off and looks
 * up the record classes in it; the script's messages are looked up in the module's own type list
 * instead.
 */
#include "scenario/ScenarioClasses.h"

#include <string_view>
#include <utility>

#include "runtime/Module.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioAttributes.h"
#include "scenario/ScenarioFields.h"
#include "world/World.h"

namespace gchost {

namespace {

using scenario::Fail;
using scenario::Item;
using scenario::Nearest;

/// A class a record may name: a dotted full name, as every class the module registers has,
/// and no message (the engine hashes every message's name as its kind; a record never names
/// one). Only these are offered as the nearest.
bool RecordMayName(std::string_view text) {
    // The test for a space drops hashed texts that are sentences, which may hold a full stop too.
    return text.find('.') != std::string_view::npos && text.find(' ') == std::string_view::npos && !text.starts_with("GameCore.Messages.");
}

// The walk starts at the type itself, so GameCore.Message counts as well; a null type gives false,
// and a type without a name is passed over on the way to its base.
bool DerivesFromMessage(const GcTypeRecord* type) {
    for (; type != nullptr; type = type->base)
        if (type->fullName != nullptr && std::string_view(type->fullName) == "GameCore.Message") return true;
    return false;
}

class ClassCheck final : public FrameDriver {
public:
    ClassCheck(std::string origin, std::vector<NamedClass> classes, std::vector<ScriptAction> script)
        : origin_(std::move(origin)), classes_(std::move(classes)), script_(std::move(script)) {}

    void Begin(HostContext& context) override {
        World& world = TheWorld();
        // A set that has been moved from holds unspecified contents, so it is cleared explicitly.
        // Recording stops before the module is tested, so it ends even when there is no module to
        // check.
        const std::set<std::string, std::less<>> registered = std::move(world.hashedTexts);
        world.hashedTexts.clear();
        world.recordHashes = false;
        if (context.module == nullptr) return;
        try {
            CheckRecordClasses(registered);
            CheckMessages(*context.module);
        } catch (const std::exception& error) {
            // Wraps a failure of either check, so that its message starts with the origin.
            throw ScenarioError(origin_ + ": " + error.what());
        }
        // Begin is the one reader of these lists, so their memory is released once they have
        // passed.
        classes_.clear();
        script_.clear();
    }

    void Frame(HostContext&, int64_t, double) override {}

private:
    void CheckRecordClasses(const std::set<std::string, std::less<>>& registered) const {
        for (const NamedClass& named : classes_) {
            // The comparison is exact, case included. The suggestions below are gathered only for
            // a name that failed it.
            if (registered.contains(named.name)) continue;
            // Only a class of the field's kind is offered: the nearest name of another kind
            // would be refused where this one is.
            const ClassNameAttribute* field = ClassNameAttributeOf(named.attribute);
            // For the attribute 0x1de898a0 only texts that start with "GameCore.Routing." become
            // candidates; an attribute that is not in the class-name table has no prefix to hold
            // to, so any class a record may name does.
            std::vector<std::string> candidates;
            for (const std::string& text : registered)
                if (RecordMayName(text) && (field == nullptr || text.starts_with(field->prefix))) candidates.push_back(text);
            Fail(named.where, "the module has no class " + scenario::Shown(nlohmann::json(named.name)) +
                                  NearestText(named.name, candidates, field != nullptr ? field->kind : "class"));
        }
    }

    void CheckMessages(const Module& module) const {
        for (size_t i = 0; i < script_.size(); ++i) {
            const ScriptAction& action = script_[i];
            // Opponent and HUD actions are passed over whatever their kind says, as they name no
            // message class to look up.
            if (action.opponent || action.hud || action.kind != ActionKind::Message) continue;
            // The third action, i = 2, is reported as "script[2].post", or "script[2].synchronize"
            // if it synchronizes.
            const std::string where = Item("script", i) + (action.synchronize ? ".synchronize" : ".post");
            const GcTypeRecord* type = module.FindType(action.message);
            if (type == nullptr || !DerivesFromMessage(type)) {
                std::vector<std::string> messages;
                for (const Module::ListedType& listed : module.ExposedList())
                    if (DerivesFromMessage(listed.type) && std::string_view(listed.type->fullName) != "GameCore.Message")
                        messages.push_back(listed.type->fullName);
                Fail(where, "the module has no message class " + scenario::Shown(nlohmann::json(action.message)) +
                                NearestText(action.message, messages, "message class"));
            }
            // This runs after the type is known to be a message, so a failure here is about the
            // values given, not the class name.
            const std::string constructor = MessageConstructor(action);
            if (module.FindMethod(action.message, constructor) == nullptr)
                Fail(where, action.message + " has no constructor " + constructor + " for the values the action gives");
        }
    }

    /// "; the nearest <kind> it has is "<name>"", or nothing when it has none of the kind.
    static std::string NearestText(const std::string& name, const std::vector<std::string>& candidates, std::string_view kind) {
        const std::string nearest = Nearest(name, candidates);
        return nearest.empty() ? std::string() : "; the nearest " + std::string(kind) + " it has is " + scenario::Shown(nlohmann::json(nearest));
    }

    std::string origin_;
    std::vector<NamedClass> classes_;
    std::vector<ScriptAction> script_;
};

}  // namespace

// Clearing first drops texts left from an earlier recording, which would otherwise pass as classes
// of this module.
void NoteRegisteredClasses() {
    TheWorld().hashedTexts.clear();
    TheWorld().recordHashes = true;
}

std::unique_ptr<FrameDriver> MakeClassCheck(std::string origin, std::vector<NamedClass> classes, std::vector<ScriptAction> script) {
    return std::make_unique<ClassCheck>(std::move(origin), std::move(classes), std::move(script));
}

}  // namespace gchost
