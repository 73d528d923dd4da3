#include "match/tree_walk.h"

#include <string>

#include <gtest/gtest.h>

#include "game/test_json.h"

namespace thicket {

namespace {

// Writes what the walk tells as a short text: a member as its key, with "!"
// when no typed line reaches it, "^" when it stands in a default's object
// and "=null" for a null value, then its members in braces; an overlay as
// [condition] or [-] when it is never active; a value that holds no overlay
// as ~ and its element, or ~* for the "*status*" value itself.
class Trace : public TreeVisitor {
 public:
  bool enterMember(const TreeMember& member) override {
    text += " " + std::string(member.key.empty() ? "\"\"" : member.key) +
            (member.reached ? "" : "!") + (member.inDefault ? "^" : "") +
            (member.value.isNull() ? "=null" : "") + "{";
    return true;
  }
  void leaveMember() override { text += "}"; }
  bool enterOverlay(const Json::Value&, Json::ArrayIndex element,
                    const Condition* condition) override {
    text += " [" + (element == kSingleOverlay ? std::string() : std::to_string(element) + ":") +
            (condition != nullptr ? std::string(condition->name) : "-") + "{";
    return true;
  }
  void leaveOverlay() override { text += "}]"; }
  void notOverlay(const Json::Value&, Json::ArrayIndex element) override {
    text += " ~" + (element == kSingleOverlay ? std::string("*") : std::to_string(element));
  }

  std::string text;
};

std::string walk(const std::string& game, WalkScope scope) {
  Trace trace;
  walkTree(parse(game), SynonymTable(), trace, scope);
  return trace.text;
}

TEST(WalkTree, WrittenScopeTellsWhatMatchingNeverReads) {
  const std::string longKey(1100, 'k');
  struct Case {
    const char* what;
    std::string game;
    std::string reachable;
    std::string written;
  };
  const Case kCases[] = {
      {"null members", R"({"a":null,"b":1})", " b{}", " a!=null{} b{}"},
      {"a default's object", R"({"go":{"":{"north":1,"*status*":{"*if*":"x=1","up":2}}}})",
       " go{ \"\"{}}", " go{ \"\"{ [x{ up!^{}}] north!^{}}}"},
      {"members below a default's members are no longer in it",
       R"({"":{"a":{"b":1}}})", " \"\"{}", " \"\"{ a!^{ b!{}}}"},
      {"overlays never active and values that hold none",
       R"({"*status*":[{"*if*":"x=1","w":1},{"e":1},3,[{"*if*":"y=1"}],null]})",
       " [0:x{ w{}}] [1:-{}]", " [0:x{ w{}}] [1:-{ e{}}] ~2 ~3 ~4"},
      {"a text and null in place of overlays", R"({"a":{"*status*":"x=1"},"b":{"*status*":null}})",
       " a{} b{}", " a{ ~*} b{ ~*}"},
      {"below a key no line reaches", "{\"" + longKey + "\":{\"x\":1}}",
       " " + longKey + "!{}", " " + longKey + "!{ x!{}}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.reachable, walk(c.game, WalkScope::kReachable));
    EXPECT_EQ(c.written, walk(c.game, WalkScope::kWritten));
  }
}

}  // namespace

}  // namespace thicket
