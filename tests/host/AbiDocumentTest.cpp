// docs/abi.md is what a host is written from: its list of the functions the engine loop
// needs names every engine function the loop calls.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

// Inside this namespace "testing" names the project's own fixtures, not the GoogleTest namespace.
struct AbiDocument : testing::ModuleTest {};

/// The first cell of each row of the table that follows the paragraph starting with `lead`.
std::set<std::string> TableAfter(const std::string& lead) {
    std::ifstream file(GAMECORE_SOURCE_DIR "/docs/abi.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind(lead, 0) != 0) ++at;
    // EXPECT is used because ASSERT cannot return from a function with a result. Execution goes on
    // after a miss, so the code below checks the bounds again.
    EXPECT_LT(at, lines.size()) << "no paragraph starting with: " << lead;
    EXPECT_TRUE(at > 0 && at < lines.size() && lines[at - 1].empty()) << "the paragraph does not stand on its own";
    while (at < lines.size() && lines[at].rfind("|", 0) != 0) ++at;
    std::set<std::string> names;
    for (; at < lines.size() && lines[at].rfind("|", 0) == 0; ++at) {
        // Takes the text between the first pair of backticks: "| `Foo` | text |" gives Foo. Rows
        // without such a pair, like a plain header or its rule, add nothing.
        const size_t open = lines[at].find('`');
        const size_t close = open == std::string::npos ? open : lines[at].find('`', open + 1);
        if (close != std::string::npos) names.insert(lines[at].substr(open + 1, close - open - 1));
    }
    EXPECT_TRUE(at == lines.size() || lines[at].empty()) << "the table does not end with a blank line";
    return names;
}

TEST_F(AbiDocument, TheEngineLoopListNamesEveryFunctionTheLoopCalls) {
    gchost::HostOptions options;
    std::ostringstream out, err;
    gchost::HostContext context{options, out, err, module.get(), nullptr, {}};
    auto engine = gchost::MakeEngineDriver(context);
    // Cleared just before Begin, so calls made while setting up are not counted as the loop's.
    Journal().Clear();
    Journal().enabled = true;
    engine->Begin(context);
    for (int frame = 0; frame < 3; ++frame) engine->Frame(context, frame, 1.0 / 60.0);
    engine->End(context);
    Journal().enabled = false;

    const std::set<std::string> listed = TableAfter("The functions the engine loop needs");
    std::set<std::string> called;
    for (const auto& entry : Journal().entries) called.insert(entry.name);
    // With nothing recorded, the loop below would pass without checking anything.
    ASSERT_FALSE(called.empty());
    // Checked in one direction only: the document may list functions that this short run does not
    // call.
    for (const std::string& name : called) EXPECT_TRUE(listed.count(name)) << name << " is called by the engine loop but not listed";
}

/// The options ("--frames") a text names.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) {
        // The hyphen is in the set, so "--peer-timeout N" gives "--peer-timeout" whole. At the end
        // of the text the result is npos, which takes the rest and ends the loop.
        const size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        options.insert(text.substr(at, end - at));
        at = end;
    }
    return options;
}

// The synopsis of the host's command line names every option the usage text (--help) lists.
TEST(AbiDocumentCommandLine, TheSynopsisNamesEveryOptionOfTheUsageText) {
    std::ifstream file(GAMECORE_SOURCE_DIR "/docs/abi.md");
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    // The heading is matched in full, number included, so renaming or renumbering the section has
    // to be done here too.
    const size_t section = text.find("\n## 10. The reference host's command line\n");
    ASSERT_NE(section, std::string::npos);
    const size_t open = text.find("```\n", section);
    // Skips the four characters of the opening fence, which would otherwise be found again as the
    // closing one.
    const size_t close = text.find("```\n", open + 4);
    ASSERT_NE(close, std::string::npos);
    const std::set<std::string> usage = OptionsIn(gchost::HostUsage());
    EXPECT_TRUE(usage.count("--peer-timeout") && usage.count("--help")) << "the usage text is read whole";
    // Compares whole sets, so an option in the synopsis that the usage text lacks fails as well.
    EXPECT_EQ(OptionsIn(text.substr(open, close - open)), usage);
}

}  // namespace
}  // namespace gamecore
