// Typed lines through the matcher to their actions (processCommand).
#include "actions/execute_action.h"

#include <string>

#include <gtest/gtest.h>

#include "actions/test_session.h"

namespace thicket {

namespace {

// Tests processCommand on a fixture game that covers the remainder, an s: directive, a c:
// directive, a c: that runs itself, and a "*status*" overlay whose "enter" answers only once
// door=open. Each play starts a new line's counts first, as the game loop does.
class ProcessCommand : public testing::Test {
 protected:
  ProcessCommand() {
    t.load(R"({"synonyms": [], "game": {
          "look": "You look %remainder%.",
          "open": {"door": ["s:door=open", "Opened."]},
          "go": "c:look far",
          "loop": ["again", "c:loop"],
          "*status*": {"*if*": "door=open", "enter": "In."}}})");
  }

  std::string play(const std::string& line) {
    t.session.startLine();
    processCommand(t.session, line);
    return t.output();
  }

  TestSession t;
};

TEST_F(ProcessCommand, ALineRunsItsActionOrAnswersWithDots) {
  // The remainder holds each word after "look" followed by a blank, so the "." comes after a
  // space.
  EXPECT_EQ("You look around .\n", play("Look around"));
  // Before door=open is set, "enter" chooses no action and answers "...".
  EXPECT_EQ("...\n", play("enter"));
  EXPECT_EQ("around ", *t.session.variables.find("remainder"))
      << "a line that chooses no action leaves the remainder";
  EXPECT_EQ("Opened.\n", play("open the door"));
  EXPECT_EQ("In.\n", play("enter"));
  EXPECT_EQ("You look far .\n", play("go"));
  EXPECT_EQ(0, t.session.activeCommands);
}

TEST_F(ProcessCommand, ACommandRunningItselfStopsAtTheNestingLimit) {
  std::string want;
  // Each nested "loop" prints "again" and then runs its c:. The c: that finds kMaxActiveCommands
  // lines already running does nothing.
  for (int i = 0; i < kMaxActiveCommands; ++i) want += "again\n";
  EXPECT_EQ(want, play("loop"));
  EXPECT_EQ(0, t.session.activeCommands);
}

TEST_F(ProcessCommand, AnObserverHearsEachValueRunEachOverlayAndEachBound) {
  struct Recorder : PlayObserver {
    void actionRun(const ActionRef& action) override {
      heard += action.item().kind() == ActionItem::Kind::kArray ? "[] "
                                                               : std::string(action.text()) + " ";
    }
    void overlayTested(const OverlayRef&, bool active) override {
      heard += active ? "on " : "off ";
    }
    void boundReached(Bound bound) override {
      if (bound == Bound::kNestedCommands) ++nested;
    }
    std::string heard;
    int nested = 0;
  } recorder;
  t.session.observer = &recorder;
  play("open door");
  play("enter");
  // The overlay is heard off before the door opens and on after, and an array is heard as "[]"
  // before its elements.
  EXPECT_EQ("off [] s:door=open Opened. on In. ", recorder.heard);
  play("loop");
  EXPECT_EQ(1, recorder.nested) << "the innermost c: is the one stopped";
}

}  // namespace

}  // namespace thicket
