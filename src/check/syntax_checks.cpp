/*
 * Turns the separator facts gathered for each JSON object into warnings: one for each token
 * dropped after a comment where a comma or "}" belonged, and one for a comma after an object's
 * last member.
 */
#include <string>

#include "check/checks.h"
#include "check/text_scan.h"

namespace thicket::check {

void checkSeparators(const Facts& facts, Report& report) {
  for (const ObjectSite& object : facts.objects) {
    for (const DroppedToken& token : object.dropped) {
      report.add(Severity::kWarning, token.offset,
                 [&token] {
                   return (token.string ? "the string " : "the token ") + quoteText(token.text) +
                          " follows a comment where a comma or \"}\" belongs: thicket takes it"
                          " for a comma and drops it";
                 },
                 "dropped-token");
    }
    // kNoComma marks an object with no trailing comma; any other value is the offset where that
    // comma stands.
    if (object.trailingComma != ObjectSite::kNoComma) {
      report.add(Severity::kWarning, object.trailingComma,
                 [] {
                   return std::string(
                       "a comma after the last member of an object: thicket accepts it only"
                       " because that member's key is \"\", and refuses it after any other key");
                 },
                 "trailing-comma");
    }
  }
}

}  // namespace thicket::check
