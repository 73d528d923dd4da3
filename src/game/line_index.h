// Lines and columns of byte offsets in a game file's text, as its readers
// and the tools that point into it count them.
#ifndef GAME_LINE_INDEX_H_
#define GAME_LINE_INDEX_H_

#include <cstddef>
#include <string>
#include <vector>

namespace thicket {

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

}  // namespace thicket

#endif  // GAME_LINE_INDEX_H_
