// One kind of the game server's documents (chosen with GC_FUZZ_DOCUMENT at build time): the
// input is the document's text, handed to the module as the host hands it (a host text
// object) and read by the module's reader through the host's XML parser. The records read
// are walked whole, so that every list and nested record the reader made is touched.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/events/XmlString.h"
#include "net/Documents.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace {

using namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event;

// The verdicts' walks; the notices (kinds 4 to 6) have no entrants or accolades to walk.
[[maybe_unused]] int64_t Sum(const EntrantResult& line) { return line.PersonaId + line.FinishReason + line.Ranking + line.EventDurationInMilliseconds; }

[[maybe_unused]] int64_t Sum(const std::shared_ptr<Accolades>& accolades) {
    if (accolades == nullptr) return 0;
    int64_t sum = accolades->HasLeveledUp;
    for (const auto& reward : {accolades->FinalRewards, accolades->OriginalRewards})
        if (reward) sum += reward->Rep + reward->Tokens;
    if (accolades->LuckyDrawDef) sum += accolades->LuckyDrawDef->CardCount + static_cast<int64_t>(accolades->LuckyDrawDef->CardSet.value_or("").size());
    if (accolades->RewardInfo)
        for (const auto& part : *accolades->RewardInfo) sum += part->RepPart + part->TokenPart + static_cast<int32_t>(part->RewardType);
    return sum;
}

template <typename Root>
int64_t SumLines(const Root& verdict) {
    int64_t sum = Sum(verdict.Accolades) + verdict.EventSessionId;
    if (verdict.Entrants)
        for (const auto& line : *verdict.Entrants) sum += Sum(*line);
    return sum;
}

int64_t Read(const std::shared_ptr<GameCore::XmlString>& text) {
    using xsd2cpp::XSD2CPP;
#if GC_FUZZ_DOCUMENT == 1
    std::shared_ptr<XSD2CPP::RouteEventResult> record;
    return XSD2CPP::ReadRouteEventResult(text, record) ? SumLines(*record) : 0;
#elif GC_FUZZ_DOCUMENT == 2
    std::shared_ptr<XSD2CPP::PursuitEventResult> record;
    if (!XSD2CPP::ReadPursuitEventResult(text, record)) return 0;
    return Sum(record->Accolades) + (record->Entrant ? Sum(*record->Entrant) : 0) + static_cast<int64_t>(record->Heat);
#elif GC_FUZZ_DOCUMENT == 3
    std::shared_ptr<XSD2CPP::TeamEscapeEventResult> record;
    return XSD2CPP::ReadTeamEscapeEventResult(text, record) ? SumLines(*record) : 0;
#elif GC_FUZZ_DOCUMENT == 4
    std::shared_ptr<XSD2CPP::EventTimingOut> record;
    return XSD2CPP::ReadEventTimingOut(text, record) ? record->EventSessionId + record->TimeInMilliseconds : 0;
#elif GC_FUZZ_DOCUMENT == 5
    std::shared_ptr<XSD2CPP::EventTimedOut> record;
    return XSD2CPP::ReadEventTimedOut(text, record) ? record->EventSessionId : 0;
#else
    std::shared_ptr<XSD2CPP::AnnounceIncrement> record;
    return XSD2CPP::ReadAnnounceIncrement(text, record) ? record->PersonaId + record->Increment : 0;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto module = [] {
        auto loaded = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
        loaded->Start({});
        return loaded;
    }();
    gchost::TheConsole().Clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    volatile int64_t sink = Read(std::make_shared<GameCore::XmlString>(gamecore::NullableString(text)));
    (void)sink;
    return 0;
}
