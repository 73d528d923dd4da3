// Findings of the checker: what is reported about a game file, where, and
// how it is written as one line that editors and CI tools understand.
#ifndef CHECK_FINDING_H_
#define CHECK_FINDING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace thicket::check {

// Notes do not change the exit status; warnings make it 2; errors make it 1.
enum class Severity { kNote, kWarning, kError };

// A finding that points at no place in the file.
constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

struct Finding {
  Severity severity;
  std::size_t offset;   // byte offset in the file's text, or kNoOffset
  std::string message;  // without the code
  std::string code;     // the stable code, e.g. "null-member"
  // The offsets of the other places that the message names, such as the
  // first of two repeated keys; not written by formatFinding.
  std::vector<std::size_t> related = {};
  // Bytes of the "PATH: " that starts message, naming the member the
  // finding stands in; 0 when it names none.
  std::size_t pathSize = 0;
};

// Lines and columns of byte offsets in one text, counted from 1 as the JSON
// reader counts them: CR LF, a lone CR and a lone LF each end a line, and a
// column is a count of bytes.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text);

  // Sets *line and *column for offset; an offset past the end is placed at
  // the end of the text.
  void locate(std::size_t offset, std::size_t* line, std::size_t* column) const;

 private:
  std::size_t size_;
  std::vector<std::size_t> lineStarts_;
};

// "PATH:LINE:COLUMN: warning: MESSAGE [CODE]\n", or "PATH: ..." when the
// finding has no offset or no index is given. Control bytes in path are
// escaped; the message is written as it is.
std::string formatFinding(const std::string& path, const LineIndex* lines,
                          const Finding& finding);

// One step of a member path: the key of an object's member, or the index of
// an array's element.
struct PathStep {
  const char* key;   // null for an element; else it outlives the step
  std::size_t size;  // the key's length, or the element's index
  bool overlay;      // key is the condition of an overlay, shown as [condition]

  static PathStep member(std::string_view key) { return PathStep{key.data(), key.size(), false}; }
  static PathStep element(std::size_t index) { return PathStep{nullptr, index, false}; }
  static PathStep condition(std::string_view text) {
    return PathStep{text.data(), text.size(), true};
  }
};

// Steps of the longest path written whole, and of those a longer one shows
// before its "...".
constexpr std::size_t kPathSteps = 12;
constexpr std::size_t kPathHead = 4;

// A member path as findings show it, as in game/open/door[1]: keys as they
// are ("" for the empty key) with control bytes escaped, joined by "/";
// elements as [N]; an overlay by its condition, as [room=hall]. A long key is quoted as quoteText quotes it, and a path
// of more than kPathSteps steps shows its first kPathHead and its last ones
// around "...", so that the text stays short however deep the path.
std::string pathText(const PathStep* steps, std::size_t count);

}  // namespace thicket::check

#endif  // CHECK_FINDING_H_
