// A scan of a game file's text for what the parsed document forgets: where
// each key stands, how it was spelt, and keys that a later one replaced.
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

// One object as written in the file, its members in file order, repeated
// keys included.
struct ObjectSite {
  std::size_t offset;  // byte offset of the "{"
  bool normalized;     // loading lower-cases this object's keys
  std::vector<MemberSite> members;
};

// Scans the first JSON value of text, which the game reader has accepted
// (comments allowed, text after the value ignored), and returns its objects
// in the order their "{" stands. Text the reader would refuse ends the scan
// early, with what was found so far.
std::vector<ObjectSite> scanObjects(const std::string& text);

}  // namespace thicket::check

#endif  // CHECK_SOURCE_SCAN_H_
