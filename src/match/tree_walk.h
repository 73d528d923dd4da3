// The walk of the command tree as a typed line can reach it, on the shape
// that game/tree_shape.h reads: the tools that list what a tree holds
// (completion, coverage, exploration) walk it with a visitor, so that all
// see the same reachable tree that matching reads from the compiled tree,
// and the checker walks it with a visitor told every member written.
#ifndef MATCH_TREE_WALK_H_
#define MATCH_TREE_WALK_H_

#include <string>
#include <string_view>
#include <type_traits>

#include <json/value.h>

#include "game/document.h"
#include "game/synonyms.h"
#include "game/tree_shape.h"
#include "vars/condition.h"

namespace thicket {

// A member that matching can choose: a word, or "" for the default of its
// node; null only in a walk of every member written. View reads the document
// walked: JsonView (game/tree_shape.h) or Document (game/document.h).
template <typename View>
struct BasicTreeMember {
  using Value = std::remove_pointer_t<typename View::Ref>;

  std::string_view key;
  const Value& value;
  // The word that a player types for key: key itself when a typed word can
  // equal it, else its shortest substitute that can; empty for "" and when
  // there is none.
  std::string_view word;
  // Whether some typed line reaches the member: it is not null, and its
  // path's words, a blank between each two, fit in one typed line. A default
  // is reached with its node.
  bool reached;
  // Whether the member stands in the object of a "" default, or in an overlay
  // of it: matching chooses that object whole and never reads its members.
  // Told only in a walk of every member written.
  bool inDefault = false;
};

// Told what walkTree meets, in document order.
template <typename View>
class BasicTreeVisitor {
 public:
  using Value = std::remove_pointer_t<typename View::Ref>;

  virtual ~BasicTreeVisitor() = default;

  // A member of the node or overlay being walked. When this returns true,
  // leaveMember follows, and before it the value's members are walked if
  // its value is an object and, in a walk of what matching reads, the
  // member is reached and its key is not "" (a default is chosen, never
  // read further).
  virtual bool enterMember(const BasicTreeMember<View>& member) = 0;
  virtual void leaveMember() {}

  // An overlay of the node being walked; element as forEachOverlay gives it.
  // condition is null when the overlay can never be active: no "*if*", one
  // that is an array or an object, or one that can never hold an "=". When this
  // returns true, leaveOverlay follows, and before it the overlay's members
  // are walked if condition is not null (in a walk of every member written,
  // always): they join their owner only while it holds.
  virtual bool enterOverlay(const Value& overlay, Json::ArrayIndex element,
                            const Condition* condition) = 0;
  virtual void leaveOverlay() {}

  // In a walk of every member written: a "*status*" value that holds no
  // overlay (element is kSingleOverlay), or an element of a "*status*"
  // array that is no object.
  virtual void notOverlay(const Value& value, Json::ArrayIndex element) {
    static_cast<void>(value);
    static_cast<void>(element);
  }
};

using TreeMember = BasicTreeMember<JsonView>;
using TreeVisitor = BasicTreeVisitor<JsonView>;
using DocumentTreeMember = BasicTreeMember<Document>;
using DocumentTreeVisitor = BasicTreeVisitor<Document>;

// What walkTree tells a visitor. kReachable: what matching reads, as the
// visitor's notes say. kWritten: every member written, whatever matching
// makes of it: null members, members no typed line reaches, members in the
// object of a "" default and in overlays that are never active are told and
// walked too, each told as it is.
enum class WalkScope { kReachable, kWritten };

// Walks tree, the document's "game" member, as matching reads it with
// synonyms: an object's members in document order, and the members of each
// overlay that can be active where its "*status*" stands. Nesting is bounded
// by the reader's limit on the document's depth.
void walkTree(const Json::Value& tree, const SynonymTable& synonyms, TreeVisitor& visitor,
              WalkScope scope = WalkScope::kReachable);
// The same in the one document, from its value tree (its "game" member, or
// null when it has none).
void walkTree(const Document& document, Document::Ref tree, const SynonymTable& synonyms,
              DocumentTreeVisitor& visitor, WalkScope scope = WalkScope::kReachable);

}  // namespace thicket

#endif  // MATCH_TREE_WALK_H_
