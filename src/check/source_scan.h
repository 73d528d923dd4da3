// A scan of a game file's text for what the parsed document forgets: where
// each key stands, how it was spelt, keys that a later one replaced, and the
// separators that the reader takes though they are no plain comma.
#ifndef CHECK_SOURCE_SCAN_H_
#define CHECK_SOURCE_SCAN_H_

#include <cstddef>
#include <string>
#include <vector>

namespace thicket::check {

// One member of an object as written in the file.
struct MemberSite {
  std::string key;          // the key as the reader decodes it, case kept
  std::size_t keyOffset;    // byte offset of the key's opening quote
  std::size_t valueOffset;  // byte offset of the first byte of the value
};

// A token that the reader takes for the comma between two members and drops:
// after a value and a comment, any token but "}" is read as that comma.
struct DroppedToken {
  std::size_t offset;  // byte offset of its first byte
  bool string;         // a string, whose text below is decoded
  std::string text;    // as written, or a string's decoded text
};

// One object as written in the file, its members in file order, repeated
// keys included.
struct ObjectSite {
  std::size_t offset;  // byte offset of the "{"
  bool normalized;     // loading lower-cases this object's keys
  std::vector<MemberSite> members;
  // Byte offset of a comma after the last member, which the reader takes
  // when that member's key is ""; kNoComma when there is none.
  std::size_t trailingComma = kNoComma;
  std::vector<DroppedToken> dropped;  // in file order

  static constexpr std::size_t kNoComma = static_cast<std::size_t>(-1);
};

// Scans the first JSON value of text, which the game reader has accepted
// (comments allowed, text after the value ignored), and returns its objects
// in the order their "{" stands. It takes what the reader takes: a comma
// after a last member whose key is "", and any token after a comment where a
// comma belongs. Text the reader would refuse ends the scan early, with what
// was found so far.
std::vector<ObjectSite> scanObjects(const std::string& text);

}  // namespace thicket::check

#endif  // CHECK_SOURCE_SCAN_H_
