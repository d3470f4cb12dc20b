// The "executing" and "closing" lines of workflow elements: written from the format the first
// time an element runs, kept from its second run on, and the same text either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Trace.h"
#include "workflow/Sequence.h"
#include "workflow/StateGraph.h"
#include "workflow/WorkflowFixture.h"

namespace gamecore::testing {
namespace {

using GameCore::Workflow::Activities::Sequence;
using GameCore::Workflow::Activities::State;

/// A class of its own that prints the name it inherits.
struct PlainStep : Sequence {};
/// A class without a name of its own whose elements print a text of their own.
struct LabelledStep : Sequence {
    explicit LabelledStep(std::string label) : label(std::move(label)) {}
    std::string label;
    [[nodiscard]] std::string ToString() const override { return label; }
};
/// An element whose text, when it is made, writes a line of its own.
struct NoisyStep : Sequence {
    [[nodiscard]] std::string ToString() const override {
        gamecore::Trace("making the text of {0}", 7);
        return "Noisy";
    }
};

struct TraceLinesTest : WorkflowTest {
    /// The lines of one run of `root` in a fresh instance.
    static std::vector<std::string> RunOnce(const ElementPtr& root) {
        auto instance = StartInstance(root);
        instance->Run(0);
        instance->Stop();
        return TakeTrace();
    }
};

/// A probe that ends its own run, as a waiting element does when its wait is over: its
/// closing line comes twice in a run (its own Close, then its context's).
std::shared_ptr<Probe> ClosingTwice() {
    auto probe = MakeProbe("Twice");
    probe->onExecute = [](Probe& self, const ContextPtr&) { self.Close(); };
    return probe;
}

std::vector<std::string> RunLines(const std::string& text) {
    return {"CS: Executing activity " + text, "CS: Closing activity " + text};
}

TEST_F(TraceLinesTest, AnElementsLinesReadTheSameOnEveryRun) {
    // One element per case, run four times: the first run writes its lines from the format,
    // the second keeps them, the others write the kept lines.
    struct Case {
        const char* name;
        ElementPtr element;
        std::string text;
        int closings = 1;  // closing lines in a run
    };
    const std::string longName(600, 'x');  // longer than the line buffer
    const std::vector<Case> cases = {
        {"a class that prints its name", std::make_shared<Sequence>(), "GameCore.Workflow.Activities.Sequence"},
        {"a derived class that prints the inherited name", std::make_shared<PlainStep>(),
         "GameCore.Workflow.Activities.Sequence"},
        {"a class with a text of its own", std::make_shared<LabelledStep>("first label"), "first label"},
        {"another element of that class", std::make_shared<LabelledStep>("second label"), "second label"},
        {"a probe", MakeProbe("P"), "P"},
        {"a named state", std::make_shared<State>(std::string("Racing")), "GameCore.Workflow.Activities.State : Racing"},
        {"a state without a name", std::make_shared<State>(std::nullopt), "GameCore.Workflow.Activities.State : "},
        {"a text longer than the line buffer", MakeProbe(longName), longName},
        {"an element that closes twice in a run", ClosingTwice(), "Twice", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = MakeParent("R", {c.element});
        const std::vector<std::string> first = RunOnce(root);
        const std::vector<std::string> lines = RunLines(c.text);
        EXPECT_EQ(std::count(first.begin(), first.end(), lines[0]), 1);
        EXPECT_EQ(std::count(first.begin(), first.end(), lines[1]), c.closings);
        for (int run = 2; run <= 4; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(RunOnce(root), first);
        }
    }
}

TEST_F(TraceLinesTest, ATextThatTracesWhileItIsMadeComesFirst) {
    // The element's text is made once, before its first line: the line it writes comes
    // before that one, and later runs make no text.
    auto noisy = std::make_shared<NoisyStep>();
    auto root = MakeParent("R", {noisy});
    const std::vector<std::string> first = RunOnce(root);
    const auto executing = std::find(first.begin(), first.end(), "CS: Executing activity Noisy");
    ASSERT_NE(executing, first.end());
    ASSERT_NE(executing, first.begin());
    EXPECT_EQ(*(executing - 1), "making the text of 7");
    EXPECT_EQ(std::count(first.begin(), first.end(), "CS: Closing activity Noisy"), 1);
    std::vector<std::string> later = first;
    later.erase(later.begin() + (executing - 1 - first.begin()));
    EXPECT_EQ(RunOnce(root), later);
    EXPECT_EQ(RunOnce(root), later);
}

TEST_F(TraceLinesTest, AFormatThatIsNotKeptIsWrittenInFull) {
    // TraceKept with a format that names another argument or is not simple writes the line
    // as Trace does, every time.
    static constexpr gamecore::TraceFormat kPadded("[{0,6}]");
    static constexpr gamecore::TraceFormat kSecond("{0} and {1}");
    auto probe = MakeProbe("ab");
    gamecore::KeptLine padded, second;
    for (int i = 0; i < 3; ++i) {
        gamecore::TraceKept(kPadded, *probe, padded);
        gamecore::TraceKept(kSecond, *probe, second);  // no second argument: the format's own text
    }
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"[    ab]", "{0} and {1}", "[    ab]", "{0} and {1}", "[    ab]",
                                                     "{0} and {1}"}));
    EXPECT_TRUE(padded.chars.empty());
    EXPECT_TRUE(second.chars.empty());
}

TEST_F(TraceLinesTest, ALineIsKeptFromTheSecondTimeOn) {
    static constexpr gamecore::TraceFormat kLine("line of {0}, again {0}");
    auto probe = MakeProbe("p");
    gamecore::KeptLine kept;
    gamecore::TraceKept(kLine, *probe, kept);
    EXPECT_TRUE(kept.chars.empty());  // written once: nothing kept
    gamecore::TraceKept(kLine, *probe, kept);
    EXPECT_EQ(kept.chars.size(), std::string("line of p, again p").size());
    gamecore::TraceKept(kLine, *probe, kept);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>(3, "line of p, again p"));

    // The same record used with another format: each line has its own format's text.
    static constexpr gamecore::TraceFormat kOther("other {0}");
    for (const gamecore::TraceFormat* format : {&kOther, &kLine, &kOther, &kOther, &kLine, &kLine})
        gamecore::TraceKept(*format, *probe, kept);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"other p", "line of p, again p", "other p", "other p",
                                                     "line of p, again p", "line of p, again p"}));
}

TEST_F(TraceLinesTest, AGraphsHandOverLineReadsTheSameEveryTime) {
    // A state left again and again, for one next state or another, by graphs with short,
    // long and null names: its hand-over line is formatted the first time and kept from the
    // second, and reads as formatted every time.
    using GameCore::Workflow::Activities::StateGraph;
    using GameCore::Workflow::Activities::Transition;
    const std::string longName(600, 'g');  // longer than the line buffer
    for (const gamecore::NullableString& name : {gamecore::NullableString("G"), gamecore::NullableString(longName),
                                                 gamecore::NullableString()}) {
        SCOPED_TRACE(name ? name->substr(0, 8) : "null");
        auto toB = MakeProbe("toB", true);
        auto toC = MakeProbe("toC", true);
        auto backFromB = MakeProbe("backFromB", true);
        auto backFromC = MakeProbe("backFromC", true);
        auto state = [](const char* stateName, std::vector<std::pair<const char*, ElementPtr>> transitions) {
            auto made = std::make_shared<State>(std::string(stateName));
            for (auto& [target, trigger] : transitions)
                made->get_Transitions().push_back(
                    std::make_shared<Transition>(gamecore::NullableString(target), std::move(trigger)));
            return made;
        };
        auto graph = std::make_shared<StateGraph>(name);
        graph->get_States() = {state("A", {{"B", toB}, {"C", toC}}), state("B", {{"A", backFromB}}),
                               state("C", {{"A", backFromC}})};
        graph->set_InitialState(std::string("A"));
        auto instance = StartInstance(graph);
        instance->Run(0);
        TakeTrace();
        const std::string graphName = name ? *name : "";
        std::vector<std::string> expected, handOvers;
        // A to B three times, then A to C, A to B and A to C again.
        for (const char* next : {"B", "B", "B", "C", "B", "C"}) {
            const bool toSecond = std::string(next) == "C";
            (toSecond ? toC : toB)->Close();
            instance->Run(0);
            (toSecond ? backFromC : backFromB)->Close();
            instance->Run(0);
            expected.push_back("CS: Stategraph " + graphName + " is transitioning from A to " + next);
            expected.push_back("CS: Stategraph " + graphName + " is transitioning from " + next + " to A");
        }
        for (const std::string& line : TakeTrace())
            if (line.rfind("CS: Stategraph ", 0) == 0) handOvers.push_back(line);
        EXPECT_EQ(handOvers, expected);
        instance->Stop();
    }
}

}  // namespace
}  // namespace gamecore::testing
